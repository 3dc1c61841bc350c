#pragma once
/// \file
/// The map buttons of the exam browser's map toolbar (tlbMapas), built from the map modules
/// found in the map directory, and the module list the tools window shows.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QToolBar;

namespace lumetra {

class ModuleInfoSource;

/// What a map button's click opens.
enum class MapClickTarget {
    SingleMap, ///< the exam browser's MapaClick
    MultiMap,  ///< the exam browser's MapasClick (multi-map wizard)
};

struct MapButton
{
    QString caption;    ///< file name without ".so"
    QString hint;       ///< line 1 of "InfoMapa", shown as tool tip
    int imageIndex = 1; ///< index into both image lists; 1 is the picture of modules without one
    MapClickTarget target = MapClickTarget::MultiMap;
    QString modulePath;
};

/// Index of the default picture in the image lists; own pictures start right after it.
constexpr int kDefaultMapImage = 1;
/// Added to the splash progress for every module file found.
constexpr int kMapButtonProgressStep = 6;

struct MapToolbarModel
{
    QList<MapButton> buttons; ///< in toolbar order: ascending file name
    QList<QImage> hotImages;  ///< 24 × 24 each; entries 0 and 1 are the toolbar's own pictures
    QList<QImage> normalImages;
    /// Four entries per module that reports at least 3 lines: display name, "Simples" /
    /// "Wizard" / "", line 3, file version "a.b.c.d" or "".
    QStringList moduleList;
};

/// The image lists as the toolbar has them before any module is added.
MapToolbarModel emptyMapToolbar();

/// Cuts the two 24 × 24 halves of a 48 × 24 button picture (hot at x 0..23, normal at x 24..47)
/// with magenta (255, 0, 255) made transparent. False when the file cannot be read as a picture.
bool loadMapButtonPicture(const QString& bmpPath, QImage& hot, QImage& normal);

/// Builds the buttons of every "*.so" in mapDir. advanceProgress, when given, is called with
/// kMapButtonProgressStep per module file found. A missing directory gives no buttons.
MapToolbarModel buildMapButtons(const QString& mapDir, ModuleInfoSource& modules,
                                const std::function<void(int percent)>& advanceProgress = {});

/// Puts the buttons on a toolbar (tlbMapas), after what it already holds: auto-sized tool
/// buttons with the caption under the picture (normal picture, hot one under the mouse) and the
/// hint as tool tip. onClick receives the button's model entry.
void fillMapToolbar(QToolBar& toolbar, const MapToolbarModel& model,
                    const std::function<void(const MapButton&)>& onClick);

} // namespace lumetra
