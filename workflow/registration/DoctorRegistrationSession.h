#pragma once
/// \file
/// The doctor registration window's state machine without widgets: browsing the doctor table
/// one record at a time, adding and editing a working copy, deleting, and what every button
/// shows in each state. Messages go through the message service.

#include "DoctorFormModel.h"

namespace lumetra {

enum class DoctorState { Browsing, Editing };

/// What the window shows: the enabled buttons, the process button's caption and hint, the
/// code caption and whether the code and the data fields can be seen / edited.
struct DoctorControls
{
    bool navigation = false;
    bool adicionar = false;
    bool alterar = false;
    bool processo = false; ///< "Excluir" / "Cancelar"
    bool atualizar = false;
    bool localizar = false;
    bool editable = false;
    bool codeVisible = false;
    QString processCaption;
    QString processHint;
    QString codeCaption;

    bool operator==(const DoctorControls&) const = default;
};

inline const QString kDoctorSaveQuestion = QStringLiteral("Deseja salvar as alterações?");
inline const QString kDoctorDeleteCaption = QStringLiteral("Excluir médico");

class DoctorRegistrationSession
{
public:
    enum class Move { First, Prior, Next, Last };

    explicit DoctorRegistrationSession(TDMPrincipal& dm);

    /// Opens the doctor table, browsing, on the doctor named `activeDoctor` (ignoring case)
    /// when there is one.
    void open(const QString& activeDoctor);
    /// Closes the doctor table.
    void close();

    DoctorState state() const { return m_state; }
    DoctorControls controls() const;
    /// The doctor shown: the current record while browsing, the working copy while editing.
    DoctorFormModel& doctor() { return m_doctor; }
    const DoctorFormModel& doctor() const { return m_doctor; }
    bool hasDoctors() const;
    /// The current record's code; 0 when there is none.
    int currentCodigo() const;

    void move(Move where);
    /// Makes the doctor current (the search's choice); false when the table has no such code.
    bool locate(int codigo);

    /// "Adicionar": a new record's working copy.
    void adicionar();
    /// "Alterar": the current record's working copy.
    void alterar();
    /// "Atualizar": validates and saves; true when saved (browsing again, on the saved
    /// doctor). When refused the state stays Editing and `focus` names the field to focus.
    bool atualizar(QString* focus = nullptr);
    /// The process button: "Cancelar" drops the working copy; "Excluir" deletes the current
    /// doctor after the checks and the question.
    void processo();
    /// Every way of closing: while editing, asks whether to save. False keeps the window open
    /// (the save was refused); `focus` then names the field to focus.
    bool mayClose(QString* focus = nullptr);

private:
    void browse();
    void showCurrent();

    TDMPrincipal& m_dm;
    DoctorFormModel m_doctor;
    DoctorState m_state = DoctorState::Browsing;
};

} // namespace lumetra
