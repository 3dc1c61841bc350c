#pragma once
/// \file
/// Binding of the cone-data library (ViruZere.so, contract in sdk/lumetra_cone.h).

#include <QString>
#include <memory>
#include <vector>

namespace lumetra {

/// Ring-source coordinates of one cone at one working distance, index r - 1 for ring r.
struct ConeData
{
    std::vector<double> z_mm; ///< axial distance of each source plane in front of the apex
    std::vector<double> y_mm; ///< radial coordinate of each source
    int count() const { return static_cast<int>(z_mm.size()); }
};

class ConeLibrary
{
public:
    ConeLibrary();
    ~ConeLibrary();
    ConeLibrary(const ConeLibrary&) = delete;
    ConeLibrary& operator=(const ConeLibrary&) = delete;

    /// Loads the library and resolves CarregaDadosCone and, when it has one, LiberaDadosCone.
    /// False with errorText() set when the file is missing or lacks CarregaDadosCone; the
    /// start-up shows that text and does not go on. Without LiberaDadosCone the arrays the
    /// library allocates are never freed (the log says so once).
    bool bind(const QString& path);
    bool loaded() const;
    QString errorText() const { return m_error; }
    QString path() const { return m_path; }

    /// The cone's data; empty when the library is not bound or knows no such cone type.
    /// ringCount: the exam's rings, how many entries a library that fills only the two arrays
    /// (no count) is read for; 0 takes the cone type's own count (16 for "1" and "2", else 32).
    ConeData load(const QString& coneType, double z0_mm, int ringCount = 0) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_error;
    QString m_path;
};

/// The library bound for the whole run (the start-up binds it beside the executable).
ConeLibrary& coneLibrary();

} // namespace lumetra
