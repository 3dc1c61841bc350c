#pragma once
// Synthetic exams for the map tests, written with the exam-data layer's own writers and read
// back with TBMapOperation, as the exam browser does before it calls a map module.

#include "ExamTypes.h"
#include "lumetra_module.h"

#include <QString>
#include <functional>

namespace lumetra::maps::test {

/// Corneal power (D) at a point of the cornea, x to the examiner's right and y up, in mm.
using PowerField = std::function<double(double x_mm, double y_mm)>;

/// Drawing angle of meridian i, the convention the map modules draw with.
double meridianAngle(int meridian);

/// D(θ) = K2 + (K1 − K2)·cos²(θ − axis), a little flatter towards the periphery.
PowerField toricField(double k1, double k2, int steepAxis_deg);
/// A 44 D cornea with a steep cone (up to +10 D) below and to the examiner's left of centre.
PowerField keratoconusField();

struct ExamArrays
{
    TMatrizAngAnel matrizM{};
    TMatrizAngAnel matrizD{};
    TMatrizAng aneis{};
    TAuxiliares auxiliares{7, 8, 9, 10};
    double centroX = 320;
    double centroY = 240;
};

/// Ring points of a 32-ring cone ("4": rings from 0.30 to 4.50 mm on a 7.8 mm sphere), each ring
/// nearer the centre where the cornea is steeper; power from the field at each ring point.
ExamArrays makeExam(const PowerField& field, double correctionFactor = 0.02, int rings = 32);

/// Writes the exam as d.txt, m.txt and a.txt of patient 1, exam \p examCode under examsDir and
/// returns the file prefix.
QString writeExam(const QString& examsDir, qint64 examCode, const ExamArrays& exam, int ringCount = 32);

/// The device record the host hands the modules, with the project's values.
TInfosVK deviceInfo();

} // namespace lumetra::maps::test
