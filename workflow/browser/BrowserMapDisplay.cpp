#include "browser/BrowserMapDisplay.h"

#include "ClinicShare.h"
#include "FileDigests.h"
#include "Globals.h"
#include "MessageService.h"
#include "ModuleFailure.h"
#include "ScopeGuards.h"
#include "UBAberrometriaDLL.h"
#include "UBExamFiles.h"
#include "UBJpeg.h"
#include "UBLCDLL.h"
#include "UBMapOperation.h"
#include "UBMapaDLL.h"
#include "UBMapasDLL.h"
#include "UDArquivos.h"
#include "UfrmAguarde.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QTimer>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

/// The exam's files checked against the digests of its save: a changed file is shown only after
/// the user, told which file, agrees; an exam saved before digests says so once.
bool acceptExamFiles(TDMPrincipal& dm, int examCode, const QString& prefix)
{
    const FileCheck check = checkExamFiles(dm, examCode, prefix);
    if (check.changed())
        return showMessage(check.message + QStringLiteral("\r\n\r\nDeseja abrir o exame assim mesmo?"),
                           QStringLiteral("Atenção"), MsgButtons::YesNo, MsgIcon::Warning) == MsgAnswer::Yes;
    if (!check.message.isEmpty())
        showMessage(check.message, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
    return true;
}

const QString kInfo = QStringLiteral("Informação");
const QString kErro02 = QStringLiteral("Não foi possível processar o mapa selecionado. ERROMAP02");
const QString kErro04 = QStringLiteral("Não foi possível processar o mapa selecionado. ERROMAP04");

void info(const QString& text, MsgIcon icon = MsgIcon::Information)
{
    showMessage(text, kInfo, MsgButtons::Ok, icon);
}

/// A capture image as the modules take it: the JPEG decoded to a bitmap, or nothing.
std::unique_ptr<ModuleStream> bitmapStream(QByteArray jpeg)
{
    if (jpeg.isEmpty() || !TBJpeg::JpegToBitmap(jpeg) || jpeg.isEmpty())
        return nullptr;
    return std::make_unique<ModuleStream>(jpeg);
}

/// One slot of the comparison buffers.
struct Slot
{
    TMatrizAngAnel m{}, d{};
    TMatrizAng n{};
    TAuxiliares aux{};
    ModuleStream lines;
    double resumo[kResumoValuesPerExam] = {0, 0, 0, 0};
};

} // namespace

struct BrowserMapDisplay::Picked
{
    Slot* slot = nullptr;
};

BrowserMapDisplay::BrowserMapDisplay(TDMPrincipal& dm, QString examsDir, QString examplesDir, QString mapDir)
    : m_dm(dm), m_examsDir(std::move(examsDir)), m_examplesDir(std::move(examplesDir)),
      m_mapDir(std::move(mapDir))
{
}

std::optional<ModuleExam> BrowserMapDisplay::moduleExam(int examCode)
{
    const QVariantMap e = m_dm.selectRecord(
        QStringLiteral(
            "SELECT E.CODIGO, E.CODPACIENTE, E.CODRESP, E.OLHO, E.DATA, E.HORA, E.INDCONF, E.NUMANEL, "
            "E.TIPOCONE, E.TIPOEXAME, P.NOME, P.RG FROM EXAMES E JOIN PACIENTES P ON P.CODIGO = "
            "E.CODPACIENTE WHERE E.CODIGO = :CODIGO"),
        {{QStringLiteral("CODIGO"), examCode}});
    if (e.isEmpty())
        return std::nullopt;
    ModuleExam x;
    x.code = examCode;
    x.patientCode = e.value(QStringLiteral("CODPACIENTE")).toInt();
    x.type = e.value(QStringLiteral("TIPOEXAME")).toString().trimmed();
    x.coneType = e.value(QStringLiteral("TIPOCONE")).toString().trimmed();
    x.ringCount = e.value(QStringLiteral("NUMANEL")).toInt();
    x.lines.patientName = e.value(QStringLiteral("NOME")).toString();
    x.lines.patientCode = x.patientCode;
    x.lines.rg = e.value(QStringLiteral("RG")).toString();
    x.lines.eye = e.value(QStringLiteral("OLHO")).toString().trimmed();
    x.lines.date = e.value(QStringLiteral("DATA")).toDate();
    x.lines.time = e.value(QStringLiteral("HORA")).toTime();
    x.lines.examCode = examCode;
    x.lines.indConf = e.value(QStringLiteral("INDCONF")).toDouble();
    // Each exam's own responsible doctor, whichever exam the list has selected.
    const QVariantMap doctor =
        m_dm.selectRecord(QStringLiteral("SELECT NOME FROM MEDICOS WHERE CODIGO = :CODIGO"),
                          {{QStringLiteral("CODIGO"), e.value(QStringLiteral("CODRESP"))}});
    x.lines.doctorName = doctor.value(QStringLiteral("NOME")).toString();
    if (x.type == QLatin1String("O")) {
        const OrtoValues o = readOrtoValues(m_dm, examCode);
        x.orto = true;
        x.sag = o.sag;
        x.div = o.div;
        x.raio = o.raio;
    }
    x.prefix = examFilePrefix(m_examsDir, x.patientCode, examCode);
    return x;
}

void BrowserMapDisplay::showExam(const QString& fileName, int examCode, void* window)
{
    const std::optional<ModuleExam> exam = moduleExam(examCode);
    if (!exam) {
        showMessage(QStringLiteral("Erro ao selecionar o exame."), QStringLiteral("Erro"), MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
    // One message naming the file, the folder and the workstation, instead of two vaguer ones.
    if (const QString missing = missingExamFileText(m_dm, examCode, exam->prefix); !missing.isEmpty()) {
        info(missing, MsgIcon::Error);
        return;
    }
    TBMapOperation data;
    if (!data.CarregaExame(exam->prefix)) {
        info(QStringLiteral("Não foi possível processar o mapa selecionado. ERROMAP03\r\rDiretorio: ") +
                 exam->prefix,
             MsgIcon::Error);
        return;
    }
    if (!acceptExamFiles(m_dm, examCode, exam->prefix))
        return;
    QByteArray central, lateral;
    try {
        TDArquivos(m_dm).SelectArquivos(examCode, central, lateral);
    } catch (...) {
        central.clear();
        lateral.clear();
    }
    exibeMapa(fileName, &*exam, QString(), data, exam->coneType, exam->ringCount, singleMapLines(exam->lines),
              central, lateral, window);
}

QString BrowserMapDisplay::changedFilesWarning(int examCode, const QString& prefix)
{
    const FileCheck check = checkExamFiles(m_dm, examCode, prefix);
    return check.changed() ? check.message : QString();
}

void BrowserMapDisplay::showExample(const QString& fileName, const QString& caption, void* window)
{
    const QString name = exampleName(caption);
    const QString prefix = QDir(m_examplesDir).filePath(name);
    TBMapOperation data;
    if (!data.CarregaExame(prefix)) {
        info(kErro02, MsgIcon::Error);
        return;
    }
    exibeMapa(fileName, nullptr, caption, data, QStringLiteral("2"), 16, exampleSingleMapLines(caption), {},
              {}, window);
}

void BrowserMapDisplay::exibeMapa(const QString& fileName, const ModuleExam* exam,
                                  const QString& exampleCaption, const TBMapOperation& data,
                                  const QString& coneType, int ringCount, const QStringList& lines,
                                  QByteArray centralJpeg, QByteArray lateralJpeg, void* window)
{
    if (!validRingCount(ringCount) || !validConeType(coneType)) {
        info(QStringLiteral(
                 "Não foi possivel abrir o exame selecionado.\r\rO exame tem número de anéis ou tipo de "
                 "cone inválido."),
             MsgIcon::Warning);
        return;
    }
    WaitWindowScope wait;
    const BrowserWaitTimer::Run waitTimer(m_waitTimer, wait.window());
    const DeviceRecordSwap swap(ringCount, coneType);
    std::unique_ptr<ModuleStream> central = bitmapStream(std::move(centralJpeg));
    std::unique_ptr<ModuleStream> lateral = bitmapStream(std::move(lateralJpeg));
    ModuleStream dadosPac;
    dadosPac.writeLines(lines);
    dadosPac.rewind();
    const TMatrizAngAnel m = data.matrizM(), d = data.matrizD();
    const TMatrizAng n = data.aneisPorMeridiano();
    const TAuxiliares aux = data.auxiliares();
    const auto* mm = reinterpret_cast<const TLumetraMatrixRow*>(m.data());
    const auto* dd = reinterpret_cast<const TLumetraMatrixRow*>(d.data());
    const QString path = QDir(m_mapDir).filePath(fileName);
    const bool examples = exam == nullptr;

    switch (singleMapEntry(fileName, exam ? exam->type : QString(), examples)) {
    case MapEntry::ProcessaLente: {
        UBLCDLL lc;
        if (!lc.bind(path)) {
            info(kErro04, MsgIcon::Error);
            return;
        }
        ModuleStream noImage;
        lc.ProcessaLente(window, central ? *central : noImage, dadosPac, data.centroX(), data.centroY(), mm,
                         n.data(), dd, DeviceInfo, Paths);
        lc.release();
        return;
    }
    case MapEntry::ProcessaAberrometria: {
        UBAberrometriaDLL& ab = UBAberrometriaDLL::shared();
        if (!ab.bind(path)) {
            reportModuleFailure(fileName, QStringLiteral("exibir a aberrometria do exame"), path);
            return;
        }
        ab.ProcessaAberrometria(window, mm, dd, n.data(), DeviceInfo, dadosPac);
        return;
    }
    case MapEntry::ProcessaMapa:
    case MapEntry::ProcessaMapaOrto: {
        UBMapaDLL mapa;
        if (!mapa.bind(path)) {
            info(kErro02, MsgIcon::Error);
            return;
        }
        const MapEntry entry = singleMapEntry(fileName, exam ? exam->type : QString(), examples);
        const bool orto = entry == MapEntry::ProcessaMapaOrto;
        // A module that lacks the entry this exam needs says so rather than showing nothing.
        if (orto ? !mapa.hasProcessaMapaOrto() : !mapa.hasProcessaMapa()) {
            mapa.release();
            info(kErro02, MsgIcon::Error);
            return;
        }
        double valores[3] = {99.9999, 99.9999, 99.9999};
        const double* valoresOrto = nullptr;
        if (orto) {
            valores[0] = exam->sag;
            valores[1] = exam->div;
            valores[2] = exam->raio;
            valoresOrto = valores;
        } else if (examples && exampleCaption.startsWith(QLatin1String("Orto"))) {
            valoresOrto = valores;
        }
        if (orto)
            mapa.ProcessaMapaOrto(window, central.get(), lateral.get(), data.centroX(), data.centroY(),
                                  dadosPac, mm, n.data(), dd, aux.data(), valoresOrto, DeviceInfo);
        else
            mapa.ProcessaMapa(window, central.get(), lateral.get(), data.centroX(), data.centroY(), dadosPac,
                              mm, n.data(), dd, aux.data(), valoresOrto, DeviceInfo);
        mapa.release();
        return;
    }
    }
}

void BrowserMapDisplay::runComparison(const QString& fileName, const QStringList& offered, void* window,
                                      const std::function<bool(const QString&, int, Picked&)>& load)
{
    const QString path = QDir(m_mapDir).filePath(fileName);
    UBMapasDLL mapas;
    if (!mapas.bind(path))
        return;
    ModuleStream candidatos, selecao, extra;
    candidatos.writeLines(offered);
    candidatos.rewind();
    const std::optional<int32_t> ok =
        UBMapasDLL::usesWizardDiferencial(fileName)
            ? mapas.WizardDiferencial(window, candidatos, selecao, extra, DeviceInfo)
            : mapas.Wizard(window, candidatos, selecao, extra, DeviceInfo);
    if (ok.value_or(0) != 1) {
        mapas.release();
        return;
    }
    QStringList picked;
    for (const QString& line : QString::fromLatin1(selecao.bytes()).split(QStringLiteral("\r\n")))
        if (!line.trimmed().isEmpty())
            picked << line;
    // Zero picks: nothing to compare.
    if (picked.isEmpty()) {
        mapas.release();
        return;
    }
    WaitWindowScope wait;
    const BrowserWaitTimer::Run waitTimer(m_waitTimer, wait.window());
    std::vector<std::unique_ptr<Slot>> buffers;
    for (int i = 0; i < picked.size(); ++i) {
        buffers.push_back(std::make_unique<Slot>());
        Picked p{buffers.back().get()};
        if (!load(picked[i], i, p)) {
            mapas.release();
            return;
        }
        p.slot->lines.rewind();
    }
    std::vector<MultiMapExam> exams;
    std::vector<double> resumo(std::size_t(resumoSize(int(buffers.size()))), 0.0);
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        Slot& s = *buffers[i];
        exams.push_back({&s.lines, reinterpret_cast<const TLumetraMatrixRow*>(s.m.data()), s.n.data(),
                         reinterpret_cast<const TLumetraMatrixRow*>(s.d.data()), s.aux.data()});
        std::copy(std::begin(s.resumo), std::end(s.resumo),
                  resumo.begin() + std::ptrdiff_t(i * kResumoValuesPerExam));
    }
    extra.rewind();
    if (UBMapasDLL::usesProcessaMapasOrto(fileName))
        mapas.ProcessaMapasOrto(window, exams, resumo.data(), DeviceInfo);
    else
        mapas.ProcessaMapas(window, exams, extra, DeviceInfo);
    mapas.release();
}

namespace {

bool loadSlot(const QString& prefix, Slot& s)
{
    TBMapOperation op;
    if (!op.CarregaExame(prefix))
        return false;
    s.m = op.matrizM();
    s.d = op.matrizD();
    s.n = op.aneisPorMeridiano();
    s.aux = op.auxiliares();
    return true;
}

} // namespace

void BrowserMapDisplay::compareExams(const QString& fileName, const QList<ExamItem>& list, void* window)
{
    QList<ListedExam> listed;
    for (const ExamItem& e : list)
        listed << ListedExam{e.caption, e.type};
    const ComparisonOffer offer = offerComparison(fileName, listed);
    if (!offer.problem.isEmpty()) {
        info(offer.problem);
        return;
    }
    runComparison(fileName, offer.entries, window, [&](const QString& picked, int, Picked& p) {
        const QString caption = captionForEntry(picked);
        const auto it =
            std::find_if(list.begin(), list.end(), [&](const ExamItem& e) { return e.caption == caption; });
        const std::optional<ModuleExam> exam = it == list.end() ? std::nullopt : moduleExam(it->code);
        if (!exam) {
            // Stopping here: going on would show another exam's data in this slot.
            showMessage(QStringLiteral("Erro ao selecionar o exame!"), QStringLiteral("Erro"), MsgButtons::Ok,
                        MsgIcon::Error);
            return false;
        }
        if (exam->orto) {
            p.slot->resumo[0] = exam->sag;
            p.slot->resumo[1] = exam->div;
            p.slot->resumo[2] = exam->raio;
        }
        if (!loadSlot(exam->prefix, *p.slot)) {
            showMessage(kMsgExameNaoEncontrado, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        if (!acceptExamFiles(m_dm, it->code, exam->prefix))
            return false;
        p.slot->lines.writeLines(comparisonLines(exam->lines));
        return true;
    });
}

void BrowserMapDisplay::compareExamples(const QString& fileName, const QStringList& captions, void* window)
{
    const DeviceRecordSwap swap(16, QString::fromLatin1(DeviceInfo.ConeType ? DeviceInfo.ConeType : "2"));
    const ExampleOffer offer = offerExamples(fileName, captions);
    if (!offer.problem.isEmpty()) {
        info(offer.problem);
        return;
    }
    runComparison(fileName, offer.entries, window, [&](const QString& picked, int, Picked& p) {
        const std::optional<int> at = matchPicked(fileName, offer.entries, picked);
        if (!at) {
            // A pick the module made up names no example: the same stop as a missing one.
            showMessage(kMsgExameNaoEncontrado, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        const QString caption = captions[*at];
        if (!loadSlot(QDir(m_examplesDir).filePath(exampleName(caption)), *p.slot)) {
            showMessage(kMsgExameNaoEncontrado, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        p.slot->lines.writeLines(exampleComparisonLines(caption, picked));
        return true;
    });
}

} // namespace lumetra
