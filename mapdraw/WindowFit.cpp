#include "WindowFit.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lumetra::mapdraw {

namespace {

/// Room the window manager's frame and title bar take around a window.
constexpr int kFrameWidth = 16, kFrameHeight = 40;

} // namespace

void fitToScreen(QWidget* window, const QSize& wanted)
{
    if (!window)
        return;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize room(std::max(320, area.width() - kFrameWidth), std::max(240, area.height() - kFrameHeight));
    const QSize size = wanted.boundedTo(room).expandedTo(window->minimumSize().boundedTo(room));
    window->resize(size);
    // Centred in the available area, never above or left of it.
    const int x = area.left() + std::max(0, (area.width() - size.width() - kFrameWidth) / 2);
    const int y = area.top() + std::max(0, (area.height() - size.height() - kFrameHeight) / 2);
    window->move(x, y);
}

bool savePng(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void exportPngInteractively(QWidget* parent, const QString& title, const QString& what,
                            const std::function<QImage()>& render)
{
    QString path =
        QFileDialog::getSaveFileName(parent, title, QString(), QStringLiteral("Imagem PNG (*.png)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    if (!savePng(render(), path))
        QMessageBox::critical(parent, QStringLiteral("Erro"),
                              QStringLiteral("Não foi possível gravar a imagem %1 em:\n%2\n"
                                             "Verifique se a pasta existe e se há permissão de gravação.")
                                  .arg(what, path));
}

} // namespace lumetra::mapdraw
