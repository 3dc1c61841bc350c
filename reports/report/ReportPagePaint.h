#pragma once
/// \file
/// What the two pages of the printed report share inside reports/: the band's place on the
/// paper, its fonts, the fitted labels and the header and signature elements.

#include "report/ReportPage.h"

#include "ColourScale.h"

#include <QFont>
#include <functional>

class QPaintDevice;

namespace lumetra::report {

constexpr double kBandX = 38, kBandY = 38, kBandW = 718, kBandH = 1034;

/// The device's own font size for `points` on paper, under the painter's scale of DPI / 96.
QFont pageFont(double points, bool bold, const QPaintDevice* device);
/// Scales the painter to band pixels (96 per inch) and moves it to the band's corner.
void setBandTransform(QPainter& painter);
/// A label's text in its rectangle: smaller (to 7 pt) until one line fits, then wrapped.
void drawFittedLabel(QPainter& painter, const QRectF& rect, const QString& text, double points, bool bold,
                     int align);
/// Paints the labels, lines and logo of pageLayout() that `which` accepts; title replaces the
/// page title when not empty. The painter is in band pixels.
void paintElements(QPainter& painter, const ReportPageData& data,
                   const std::function<bool(const QString&)>& which, const QString& title);
bool isHeaderElement(const QString& name);
bool isSignatureElement(const QString& name);

/// The colour scale both maps of the page share.
mapdraw::ColourScale reportMapScale(const ReportPageData& data);
/// Where the disc (the square it fills) and the colour bar of an eye lie in the band: eye 0
/// is the right eye (left column), 1 the left eye.
QRectF mapDiscRect(int eye);
QRectF mapBarRect(int eye);

/// The maps page: the header, the map of each eye side by side (right eye first), the signature.
void paintMapsPage(QPainter& painter, const ReportPageData& data);

/// The PDF with its document information (title, author) set by an incremental update; the
/// bytes unchanged when they do not read as a PDF with a cross-reference table.
QByteArray withPdfInfo(const QByteArray& pdf, const QString& title, const QString& author);

} // namespace lumetra::report
