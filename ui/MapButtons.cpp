#include "MapButtons.h"

#include "ConvertError.h"
#include "ModuleInfoSource.h"
#include "Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace lumetra {

namespace {

const QString kModuleSuffix = QStringLiteral(".so");

QImage withMagentaTransparent(const QImage& source)
{
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb magenta = qRgb(255, 0, 255);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == (magenta & 0x00FFFFFF))
                line[x] = qRgba(255, 0, 255, 0);
        }
    }
    return img;
}

QString captionOf(const QString& fileName)
{
    return fileName.left(fileName.size() - kModuleSuffix.size());
}

} // namespace

MapToolbarModel emptyMapToolbar()
{
    MapToolbarModel model;
    const QImage picture = pictures::defaultMapButton();
    model.hotImages = {picture, picture};
    model.normalImages = {picture, picture};
    return model;
}

bool loadMapButtonPicture(const QString& bmpPath, QImage& hot, QImage& normal)
{
    QImage picture;
    if (!picture.load(bmpPath))
        return false;
    const QImage img = withMagentaTransparent(picture);
    hot = img.copy(0, 0, 24, 24);
    normal = img.copy(24, 0, 24, 24);
    return true;
}

MapToolbarModel buildMapButtons(const QString& mapDir, ModuleInfoSource& modules,
                                const std::function<void(int percent)>& advanceProgress)
{
    MapToolbarModel model = emptyMapToolbar();
    QDir dir(mapDir);
    if (mapDir.isEmpty() || !dir.exists())
        return model;

    // Regular files only (hidden ones included): a directory or device named "*.so" is no module.
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*") + kModuleSuffix},
                                                    QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    QStringList names;
    for (const QFileInfo& entry : entries) {
        names.append(entry.fileName());
        if (advanceProgress)
            advanceProgress(kMapButtonProgressStep);
    }
    // File names compare as on the workstations the modules come from: without regard to case.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });

    int imageCounter = kDefaultMapImage;
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString path = dir.filePath(*it);
        const std::optional<QStringList> info = modules.mapInfo(path);
        if (!info)
            continue;
        const QStringList& lines = *info;
        if (lines.size() >= 3) {
            int kind = 0;
            const bool isNumber = tryStrToInt(lines[1], kind);
            model.moduleList << lines[0]
                             << (isNumber && kind == 1   ? QStringLiteral("Simples")
                                 : isNumber && kind == 2 ? QStringLiteral("Assistente")
                                                         : QString())
                             << lines[2] << modules.fileVersionNumbers(path);
        }

        MapButton button;
        button.caption = captionOf(*it);
        button.modulePath = path;
        // A module that reports no name at all is still told apart by its file name.
        button.hint = !lines.isEmpty() ? lines[0] : button.caption;
        button.target = lines.size() >= 2 && lines[1] == QStringLiteral("1") ? MapClickTarget::SingleMap
                                                                             : MapClickTarget::MultiMap;
        QImage hot, normal;
        if (loadMapButtonPicture(dir.filePath(button.caption + QStringLiteral(".bmp")), hot, normal)) {
            model.hotImages.append(hot);
            model.normalImages.append(normal);
            button.imageIndex = imageCounter + 1;
            ++imageCounter;
        } else {
            button.imageIndex = kDefaultMapImage;
        }
        model.buttons.prepend(button);
    }
    return model;
}

void fillMapToolbar(QToolBar& toolbar, const MapToolbarModel& model,
                    const std::function<void(const MapButton&)>& onClick)
{
    toolbar.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar.setIconSize(QSize(24, 24));
    for (const MapButton& button : model.buttons) {
        auto* tool = new QToolButton(&toolbar);
        tool->setObjectName(QStringLiteral("btnMapa") + button.caption);
        tool->setText(button.caption);
        tool->setToolTip(button.hint);
        tool->setAutoRaise(true);
        QIcon icon;
        if (button.imageIndex >= 0 && button.imageIndex < model.normalImages.size()) {
            icon.addPixmap(QPixmap::fromImage(model.normalImages[button.imageIndex]), QIcon::Normal);
            icon.addPixmap(QPixmap::fromImage(model.hotImages[button.imageIndex]), QIcon::Active);
        }
        tool->setIcon(icon);
        QObject::connect(tool, &QToolButton::clicked, &toolbar, [onClick, button] {
            if (onClick)
                onClick(button);
        });
        toolbar.addWidget(tool);
    }
}

} // namespace lumetra
