#pragma once
/// \file
/// The widgets of a FormModel: one row (caption and edit box or list) per field, laid out in
/// tab order, kept in step with the model in both directions. Enter moves to the next field,
/// switching tabs when the next field is on another page.

#include "FormModel.h"

#include <QObject>
#include <QStringList>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

namespace lumetra {

class FormWidgets : public QObject
{
    Q_OBJECT
public:
    explicit FormWidgets(FormModel& model, QObject* parent = nullptr);

    /// Adds the rows of fields [from, to) of the model to the layout.
    void addRows(QFormLayout* layout, int from, int to);

    /// Model → widgets (without echoing the changes back).
    void refresh();
    /// Edit boxes editable, lists enabled; read-only / disabled otherwise.
    void setEditable(bool editable);
    /// The field's edit box or list; null for a column that has none.
    QWidget* widget(const QString& column) const;
    /// Focuses the field, bringing its tab to the front.
    void focus(const QString& column);

    /// "edtNome", "cmbSexo": the object name of a field's control.
    static QString controlName(const FormField& field);

signals:
    /// The user changed a field.
    void edited(const QString& column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormModel& m_model;
    QList<QWidget*> m_widgets; ///< in model field order; null for fields not added
    bool m_refreshing = false;
};

} // namespace lumetra

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTabWidget;

namespace lumetra::registration {

/// The code caption and its read-only display, in a row of their own.
struct CodeDisplay
{
    QLabel* caption = nullptr;    ///< "lblCodigo"
    QLineEdit* display = nullptr; ///< "edtCodigo"
    QHBoxLayout* row = nullptr;
};
CodeDisplay makeCodeDisplay();

/// The two pages "Informações Pessoais" (fields [0, personalCount)) and "Informações
/// Residenciais" (the rest) of a registration.
QTabWidget* makeRegistrationTabs(FormWidgets& widgets, int personalCount);

/// A button that Enter in a field never presses by surprise.
QPushButton* makeButton(const char* name, const QString& caption, const QString& hint);

} // namespace lumetra::registration
