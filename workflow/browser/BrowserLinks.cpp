#include "browser/BrowserLinks.h"

#include "MessageService.h"

namespace lumetra {

void BrowserLinks::notAvailable(const QString& function)
{
    showMessage(QStringLiteral("A função \"%1\" ainda não está disponível nesta versão.").arg(function),
                QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
}

int BrowserLinks::openPatientForm(const PatientFormRequest& request, QWidget*)
{
    notAvailable(request.mode == PatientFormRequest::Add ? QStringLiteral("Novo Paciente")
                                                         : QStringLiteral("Editar Paciente"));
    return 0;
}

void BrowserLinks::openNewExam(int, bool orto, QWidget*)
{
    notAvailable(orto ? QStringLiteral("Novo Exame Ortoceratologia") : QStringLiteral("Novo Exame"));
}

void BrowserLinks::openReportWizard(int, QWidget*)
{
    notAvailable(QStringLiteral("Gerar Laudos"));
}

void BrowserLinks::openMap(const MapButton& button, const SelectedExam&, QWidget*)
{
    notAvailable(button.caption);
}

} // namespace lumetra
