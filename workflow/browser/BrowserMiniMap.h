#pragma once
/// \file
/// The mini map of the browser's detail panel: the exam's files loaded, "Visualizar" of the
/// map directory's Axial module called with the exam's ring count and cone type in the device
/// record, the bitmap it writes decoded; plus the keratoconus screening class shown beside it.
/// Without widgets: the image control is handed through as an opaque pointer.

#include <QHash>
#include <QImage>
#include <QString>

#include <memory>

namespace lumetra {

struct MiniMapRequest
{
    int examCode = 0;
    QString prefix;     ///< exam file prefix (d.txt, m.txt, a.txt follow)
    QString mapDir;     ///< the map directory
    int ringCount = 32; ///< the exam's NumAnel
    QString coneType;   ///< the exam's TipoCone
    void* window = nullptr;
    void* imageControl = nullptr;
    bool screening = true; ///< compute the keratoconus screening line as well
};

struct MiniMapResult
{
    enum Status { Drawn, Unchanged, FilesNotLoadable, ModuleNotBound, NoVisualizar, InvalidExam, Empty };
    Status status = Empty;
    QImage image;      ///< the mini map; null unless Drawn
    QString screening; ///< "KISA% 12.3 — Normal", or why there is none
    QString message;   ///< what to tell the user; empty when nothing is to be said
};

/// Remembers the code of the exam whose mini map is drawn (0 = none).
class BrowserMiniMap
{
public:
    BrowserMiniMap();
    ~BrowserMiniMap();
    BrowserMiniMap(const BrowserMiniMap&) = delete;
    BrowserMiniMap& operator=(const BrowserMiniMap&) = delete;

    /// Draws the exam's mini map unless it is already the one drawn. Every failure clears the
    /// state so that the mini map is cleared, never left showing another exam.
    MiniMapResult draw(const MiniMapRequest& request);
    /// The screening line of the exam drawn last ("KISA% 12.3 — Normal"), for a caller that
    /// drew without it so as to show the map first. Empty when no mini map is drawn.
    QString screening();
    /// The screening line already known for this exam, without computing; empty when none is.
    QString knownScreening(const MiniMapRequest& request) const;
    void forget() { m_drawnCode = 0; }
    int drawnCode() const { return m_drawnCode; }

private:
    struct Drawn;
    int m_drawnCode = 0;
    std::unique_ptr<Drawn> m_drawn;       ///< the exam drawn last, its files as loaded
    QHash<QString, QString> m_screenings; ///< by exam and instrument parameters
};

inline const QString kMsgMiniMapaArquivos =
    QStringLiteral("Não foi possível processar o mapa selecionado. 1");
inline const QString kMsgMiniMapaModulo = QStringLiteral(
    "O módulo do mapa Axial (Axial) não pôde ser carregado: o mini mapa não pode ser exibido.");
inline const QString kMsgMiniMapaVisualizar =
    QStringLiteral("O módulo do mapa Axial não oferece o mini mapa (Visualizar).");
inline const QString kMsgExameInvalido =
    QStringLiteral("O exame selecionado tem número de anéis ou tipo de cone inválido.");

} // namespace lumetra
