#pragma once
/// \file
/// The detail panel's two texts of the selected exam, "&Diagnóstico" (page 0) and
/// "&Observações" (page 1), without widgets: the stored text and the working copy of each, and
/// whether the page is being described. Only the exam's own doctor (the one the filter names)
/// may describe; a text is held to its column's length; leaving an edited page asks whether to
/// save it, and an unchanged one asks nothing.

#include <QString>

namespace lumetra {

/// EXAMES.DIAG and EXAMES.OBSERVACAO hold 240 characters.
inline constexpr int kExamMemoLength = 240;

struct MemoControls
{
    bool describeEnabled = false; ///< "Descrever diagnóstico" / "Informar observações"
    bool saveEnabled = false;     ///< "Gravar diagnóstico" / "Gravar observações"
    bool readOnly = true;
    bool operator==(const MemoControls&) const = default;
};

class ExamMemoModel
{
public:
    /// A newly selected exam: both pages read-only with its stored texts.
    void load(const QString& diagnosis, const QString& observation, bool ownDoctor);
    /// No exam: both pages empty, nothing to describe.
    void clear() { load({}, {}, false); }

    /// "Descrever": the page becomes editable (only for the exam's own doctor).
    bool describe(int page);
    /// The user typed: the text as kept (capped at the column).
    QString edit(int page, const QString& text);
    /// The page's text was written: the working copy is the stored one, read-only again.
    void saved(int page);
    /// The edit is dropped: back to the stored text, read-only.
    void discard(int page);

    QString text(int page) const { return m_pages[index(page)].working; }
    QString stored(int page) const { return m_pages[index(page)].stored; }
    bool editing(int page) const { return m_pages[index(page)].editing; }
    /// Being described and different from what is stored: leaving asks to save it.
    bool unsaved(int page) const;
    MemoControls controls(int page) const;

    /// "Deseja gravar as alterações do diagnóstico do exame?" and its observations twin.
    static QString saveQuestion(int page);

private:
    static int index(int page) { return page == 1 ? 1 : 0; }
    struct Page
    {
        QString stored;
        QString working;
        bool editing = false;
    };
    Page m_pages[2];
    bool m_ownDoctor = false;
};

} // namespace lumetra
