#include "browser/PatientPicker.h"

#include "MessageService.h"
#include "UDPacientes.h"

namespace lumetra {

PatientPicker::PatientPicker(TDMPrincipal& dm, BrowserLinks& links, const QString& filterText)
    : m_dm(dm), m_links(links), m_filterText(filterText)
{
}

void PatientPicker::search(const QString& typed)
{
    openBrowserQuery(m_dm.IBQueryBuscaPac, pickerQuery(typed));
}

QString PatientPicker::rowClicked()
{
    DataSet& ds = m_dm.IBQueryBuscaPac;
    if (!ds.isOpen() || ds.isEmpty())
        return {};
    m_clickedCode = ds.asInteger(QStringLiteral("CODIGO"));
    m_clickedName = ds.asString(QStringLiteral("NOME"));
    return m_clickedName;
}

PickerResult PatientPicker::continueWith(const QString& typed, QWidget* parent)
{
    PickerResult r;
    if (typed.isEmpty()) {
        showMessage(QStringLiteral("Digite o nome do Paciente!"), QStringLiteral("Informação"),
                    MsgButtons::Ok, MsgIcon::Information);
        return r;
    }
    if (m_clickedCode != 0 && typed == m_clickedName) {
        r.kind = PickerResult::Existing;
        r.patientCode = m_clickedCode;
        return r;
    }
    TDPacientes pacientes(m_dm);
    if (const int code = pacientes.SelectCodigoPacienteByNome(typed); code != 0) {
        r.kind = PickerResult::Existing;
        r.patientCode = code;
        return r;
    }
    const int before = pacientes.CountPacientes();
    PatientFormRequest request;
    request.mode = PatientFormRequest::Add;
    request.name = typed;
    request.doctorFilterText = m_filterText;
    const int code = m_links.openPatientForm(request, parent);
    if (code != 0 && pacientes.CountPacientes() > before) {
        r.kind = PickerResult::Added;
        r.patientCode = code;
        r.openWizard = true;
    }
    return r;
}

PickerResult PatientPicker::chooseRow()
{
    PickerResult r;
    DataSet& ds = m_dm.IBQueryBuscaPac;
    if (!ds.isOpen() || ds.isEmpty())
        return r;
    r.kind = PickerResult::Existing;
    r.patientCode = ds.asInteger(QStringLiteral("CODIGO"));
    r.openWizard = true;
    return r;
}

} // namespace lumetra
