#include "report/PhraseGroups.h"

namespace lumetra::report {

namespace {

// The eye paragraph's placeholders, which the conclusion repeats for each eye.
const char* const kEyeGroups[] = {"Regularidade",
                                  "Simetria",
                                  "Intensidade",
                                  "Orientação",
                                  "Magnitude",
                                  "Localização da curvatura máxima",
                                  "Grau do astigmatismo",
                                  "Índices de triagem de ceratocone",
                                  "Evolução (progressão do Kmax)"};
const char* const kConclusionEye[] = {"Regularidade", "Simetria",  "Intensidade",
                                      "Orientação",   "Magnitude", "Sinais de ectasia"};
const char* const kConclusionTail[] = {"Recomendação", "Conduta", "Periodicidade", "Critério"};
const char* const kConditions[] = {"Tipo de lente", "Tempo sem lentes", "Filme lacrimal e colaboração"};

template <size_t N> const char* at(const char* const (&names)[N], int i)
{
    return i >= 0 && i < int(N) ? names[i] : nullptr;
}

} // namespace

QString phraseGroupCaption(Box box, int n)
{
    const char* name = nullptr;
    switch (box) {
    case Box::CE:
        name = at(kConditions, n - 1);
        break;
    case Box::OD:
    case Box::OS:
        name = at(kEyeGroups, n - 1);
        break;
    case Box::CO:
        if (n <= 6)
            name = at(kConclusionEye, n - 1);
        else if (n <= 12)
            name = at(kConclusionEye, n - 7);
        else
            name = at(kConclusionTail, n - 13);
        if (name && n <= 12)
            return QStringLiteral("%1 - %2 (%3)").arg(n).arg(QString::fromUtf8(name), n <= 6 ? "OD" : "OS");
        break;
    case Box::CM:
        break;
    }
    return name ? QStringLiteral("%1 - %2").arg(n).arg(QString::fromUtf8(name)) : QString::number(n);
}

} // namespace lumetra::report
