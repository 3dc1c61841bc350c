#include "newexam/NewExamWork.h"

#include "CalibrationFit.h"
#include "DisplayFormat.h"
#include "Globals.h"
#include "MessageService.h"
#include "ModuleFailure.h"
#include "RefusalText.h"
#include "TextCodec.h"
#include "UBCapturaDLL.h"
#include "UBCapturaOrtoDLL.h"
#include "UBExamFiles.h"
#include "UBMapaDLL.h"
#include "UBMapasDLL.h"
#include "UBProcDLL.h"
#include "UBProcOrtoDLL.h"

#include <QDir>

#include <cmath>

namespace lumetra {

namespace {

const QString kCaption = QStringLiteral("Digitalizando Imagem do Olho");

QString text(const char* field)
{
    return fromWin1252(field);
}

QString bindDetail(const ModuleBinding& b)
{
    switch (b.result()) {
    case BindResult::NotLoaded:
        return QStringLiteral("o arquivo não existe ou não pôde ser carregado");
    case BindResult::NewerContract:
        return QStringLiteral("o módulo é de uma versão mais nova que o programa");
    case BindResult::MissingEntry:
        return QStringLiteral("o módulo não tem as funções esperadas");
    default:
        return {};
    }
}

/// Rounded to the nearest integer, a half to the even neighbour.
QString roundedIndex(double v)
{
    return QString::number(qint64(std::nearbyint(v)));
}

int32_t selector(ExamEye e)
{
    return e == ExamEye::Right ? LUMETRA_EYE_RIGHT : LUMETRA_EYE_LEFT;
}

QString eyeCode(ExamEye e)
{
    return e == ExamEye::Right ? QStringLiteral("OD") : QStringLiteral("OS");
}

} // namespace

struct NewExamWork::Eye
{
    // Normal exam.
    ModuleStream central, lateral;
    double centroX = 0, centroY = 0, indConf = 0;
    TAuxiliares aux{};
    TMatrizAngAnel d{}, m{};
    TMatrizAng aneis{};
    // Orthokeratology.
    std::array<ModuleStream, 4> centrals, laterals;
    ModuleStream fluxoD, fluxoM, resumo;
    std::array<double, 4> indConfOrto{};
    std::array<OrtoCapture, 4> captures;
    std::array<TMatrizAngAnel, 4> dOrto{}, mOrto{};
    std::array<double, 16> summary{};
    bool detected = false;
    QList<QDateTime> captured; ///< the time of each capture of the last capture step
};

NewExamPatient NewExamPatient::load(TDMPrincipal& dm, int codigo)
{
    NewExamPatient p;
    const QVariantMap r =
        dm.selectRecord(QStringLiteral("SELECT CODIGO, NOME, RG FROM PACIENTES WHERE CODIGO = :Codigo"),
                        {{QStringLiteral("Codigo"), codigo}});
    if (r.isEmpty())
        return p;
    p.codigo = codigo;
    p.nome = r.value(QStringLiteral("NOME")).toString();
    p.rg = r.value(QStringLiteral("RG")).toString();
    return p;
}

NewExamWork::NewExamWork(TDMPrincipal& dm, NewExamPatient patient, bool orto, const ExamClock& clock)
    : m_dm(dm), m_patient(std::move(patient)), m_orto(orto), m_clock(clock)
{
    m_eyes[0] = std::make_unique<Eye>();
    m_eyes[1] = std::make_unique<Eye>();
}

NewExamWork::~NewExamWork() = default;

NewExamWork::Eye& NewExamWork::eye(ExamEye e)
{
    return *m_eyes[e == ExamEye::Right ? 1 : 0];
}

const NewExamWork::Eye& NewExamWork::eye(ExamEye e) const
{
    return *m_eyes[e == ExamEye::Right ? 1 : 0];
}

void NewExamWork::setDoctor(int code, const QString& name)
{
    m_doctorCode = code;
    m_doctorName = name;
}

QString NewExamWork::mapModuleFile(FirstMap map)
{
    switch (map) {
    case FirstMap::Axial:
        return QStringLiteral("Axial.so");
    case FirstMap::Tangencial:
        return QStringLiteral("Tangencial.so");
    case FirstMap::MultiOrto:
        break;
    }
    return QStringLiteral("MultiOrto.so");
}

namespace {

/// The calibration the processing module will apply, checked before an image is taken: a damaged
/// Coef.txt would give plausible wrong powers; a missing one (a new workstation) measures
/// uncalibrated and is said once per run.
bool calibrationUsable()
{
    const CoefficientFileCheck c = checkCoefficientFile(text(Paths.CalibrationDir), DeviceInfo.RingCount);
    if (c.state == CoefficientFileCheck::State::Bad) {
        showMessage(c.message, QStringLiteral("Calibração"), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    static bool uncalibratedSaid = false;
    if (c.state == CoefficientFileCheck::State::Missing && !uncalibratedSaid) {
        uncalibratedSaid = true;
        showMessage(c.message, QStringLiteral("Calibração"), MsgButtons::Ok, MsgIcon::Information);
    }
    return true;
}

} // namespace

bool NewExamWork::capture(ExamEye e)
{
    Eye& x = eye(e);
    x.detected = false;
    if (!calibrationUsable())
        return false;
    if (!m_orto) {
        x.central.clear();
        x.lateral.clear();
        const QString path = text(Paths.CaptureModule);
        UBCapturaDLL module;
        if (!module.bind(path)) {
            reportModuleFailure(QStringLiteral("Digitalização"), QStringLiteral("digitalizar a imagem"), path,
                                bindDetail(module.binding()));
            return false;
        }
        module.Digitalizar(m_window, x.central, x.lateral, selector(e), DeviceInfo, kCaption);
        module.release();
        if (x.central.isEmpty())
            return false;
        x.captured = takeCaptureTimes(x, 1);
        return true;
    }
    for (auto& s : x.centrals)
        s.clear();
    for (auto& s : x.laterals)
        s.clear();
    const QString path = text(Paths.OrthoCaptureModule);
    UBCapturaOrtoDLL module;
    if (!module.bind(path)) {
        reportModuleFailure(QStringLiteral("Digitalização de ortoceratologia"),
                            QStringLiteral("digitalizar as imagens"), path, bindDetail(module.binding()));
        return false;
    }
    OrthoStreams c{}, l{};
    for (size_t k = 0; k < 4; ++k) {
        c[k] = &x.centrals[k];
        l[k] = &x.laterals[k];
    }
    module.Digitalizar(m_window, c, l, selector(e), DeviceInfo, kCaption);
    module.release();
    if (x.centrals[0].isEmpty())
        return false;
    x.captured = takeCaptureTimes(x, 4);
    return true;
}

QList<QDateTime> NewExamWork::takeCaptureTimes(const Eye& x, int count) const
{
    // Whole seconds, as the exam row keeps them. Captures of one eye within one second of each
    // other (the four of an orthokeratology run, a capture taken again) take the following
    // seconds in capture order, so that each exam has a caption of its own; the two eyes'
    // captions differ by the eye.
    const QDateTime now = m_clock.now();
    QDateTime t(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    QDateTime last = x.captured.isEmpty() ? QDateTime() : x.captured.last();
    QList<QDateTime> times;
    for (int k = 0; k < count; ++k) {
        if (last.isValid() && t <= last)
            t = last.addSecs(1);
        times.append(t);
        last = t;
    }
    return times;
}

NewExamWork::EyeArrays NewExamWork::arrays(ExamEye e) const
{
    const Eye& x = eye(e);
    return {x.d, x.m, x.aneis, x.centroX, x.centroY};
}

QList<QDateTime> NewExamWork::captureTimes(ExamEye e) const
{
    return eye(e).captured;
}

namespace {

// A refused image is not a fault of the module: the operator is told why and what to do.
void reportRefusal(int32_t code)
{
    showMessage(QStringLiteral("Os anéis não puderam ser detectados: %1.").arg(refusalText(code)),
                QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace

bool NewExamWork::detect(ExamEye e)
{
    Eye& x = eye(e);
    x.detected = false;
    const double threshold = DeviceInfo.ConfidenceIndex;
    QList<double> low;
    if (!m_orto) {
        const QString path = text(Paths.ProcessingModule);
        UBProcDLL module;
        if (!module.bind(path)) {
            reportModuleFailure(QStringLiteral("Processamento"), QStringLiteral("detectar os anéis"), path,
                                bindDetail(module.binding()));
            return false;
        }
        x.central.rewind();
        const auto r = module.ProcessaImagem(m_window, x.central, x.centroX, x.centroY,
                                             reinterpret_cast<TLumetraMatrixRow*>(x.m.data()), x.aneis.data(),
                                             reinterpret_cast<TLumetraMatrixRow*>(x.d.data()), x.aux.data(),
                                             x.indConf, DeviceInfo, Paths);
        module.release();
        if (r.value_or(0) != 1) {
            if (r)
                reportRefusal(*r);
            else
                reportModuleFailure(QStringLiteral("Processamento"), QStringLiteral("detectar os anéis"),
                                    path,
                                    QStringLiteral("o módulo não respondeu; digitalize a imagem novamente"));
            return false;
        }
        // From here on the eye holds what its files will hold: the first map, its keratometry
        // and indices are then those the browser shows for the saved exam.
        const int rings = DeviceInfo.RingCount;
        x.d = storedMatrix(x.d, rings);
        x.m = storedMatrix(x.m, rings);
        x.centroX = storedCentre(x.centroX);
        x.centroY = storedCentre(x.centroY);
        if (x.indConf < threshold)
            low.append(x.indConf);
    } else {
        const QString path = text(Paths.OrthoProcessingModule);
        const QString name = QStringLiteral("Processamento de ortoceratologia");
        UBProcOrtoDLL module;
        if (!module.bind(path)) {
            reportModuleFailure(name, QStringLiteral("detectar os anéis"), path,
                                bindDetail(module.binding()));
            return false;
        }
        OrthoStreams c{};
        for (size_t k = 0; k < 4; ++k) {
            x.centrals[k].rewind();
            c[k] = &x.centrals[k];
        }
        const auto r = module.ProcessaImagem(m_window, c, x.fluxoM, x.fluxoD, x.resumo, x.indConfOrto.data(),
                                             DeviceInfo, Paths);
        module.release();
        if (r.value_or(0) != 1) {
            if (r)
                reportRefusal(*r);
            else
                reportModuleFailure(
                    name, QStringLiteral("detectar os anéis"), path,
                    QStringLiteral("o módulo não respondeu; digitalize as imagens novamente"));
            return false;
        }
        // Short or damaged streams would otherwise be read past their end or stored as exams.
        const QStringList d = x.fluxoD.lines(), m = x.fluxoM.lines(), s = x.resumo.lines();
        if (d.size() < 4 * kMeridians || m.size() < 4 * kMeridians || s.size() < 16) {
            reportModuleFailure(
                name, QStringLiteral("detectar os anéis"), path,
                QStringLiteral("o módulo devolveu %1 linhas de potência, %2 de posição e %3 de resumo "
                               "(esperadas 1440, 1440 e 16)")
                    .arg(d.size())
                    .arg(m.size())
                    .arg(s.size()));
            return false;
        }
        try {
            for (int k = 0; k < 4; ++k) {
                x.dOrto[size_t(k)] = LeBlocoMatriz(d, kMeridians * k);
                x.mOrto[size_t(k)] = LeBlocoMatriz(m, kMeridians * k);
                OrtoCapture& cap = x.captures[size_t(k)];
                cap.dLines = d.mid(kMeridians * k, kMeridians);
                cap.mLines = m.mid(kMeridians * k, kMeridians);
                cap.indConf = x.indConfOrto[size_t(k)];
            }
            for (int i = 0; i < 16; ++i)
                x.summary[size_t(i)] = ConverteNumero(s[i].trimmed());
        } catch (const std::exception& err) {
            reportModuleFailure(name, QStringLiteral("detectar os anéis"), path,
                                QStringLiteral("dados inválidos: %1").arg(QString::fromUtf8(err.what())));
            return false;
        }
        for (size_t k = 0; k < 4; ++k) {
            OrtoCapture& cap = x.captures[k];
            cap.sag = x.summary[4 * k];
            cap.div = x.summary[4 * k + 1];
            cap.raio = x.summary[4 * k + 2];
            if (cap.indConf < threshold)
                low.append(cap.indConf);
        }
    }
    x.detected = true;
    if (!low.isEmpty()) {
        QStringList values;
        for (double v : low)
            values.append(roundedIndex(v));
        showMessage(QStringLiteral("O índice de confiança (%1) está abaixo do mínimo configurado (%2).\r\n"
                                   "Recomenda-se digitalizar a imagem novamente.")
                        .arg(values.join(QStringLiteral(", ")), roundedIndex(threshold)),
                    QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    }
    return true;
}

QStringList NewExamWork::patientDataLines(ExamEye e, const QDateTime& when, double indConf) const
{
    QStringList lines = {m_patient.nome,
                         QStringLiteral("%1").arg(m_patient.codigo, 4, 10, QLatin1Char('0')),
                         m_patient.rg + QLatin1Char(' '),
                         e == ExamEye::Right ? QStringLiteral("Olho Direito")
                                             : QStringLiteral("Olho Esquerdo"),
                         display::date(when.date()),
                         display::time(when.time()),
                         m_doctorName};
    const QString db = text(Paths.DatabaseDir);
    if (m_orto)
        lines << roundedIndex(indConf) << db;
    else
        lines << QStringLiteral("0") << roundedIndex(indConf) << db << roundedIndex(indConf) << db;
    return lines;
}

bool NewExamWork::showMap(ExamEye e, FirstMap map)
{
    Eye& x = eye(e);
    const QString dir = text(Paths.MapModulesDir);
    // The patient data lines carry the capture's time, the one the exam is saved with.
    auto when = [&](int k) { return k < x.captured.size() ? x.captured[k] : m_clock.now(); };
    if (!m_orto) {
        const QString path = QDir(dir).filePath(mapModuleFile(map));
        UBMapaDLL module;
        if (!module.bind(path)) {
            reportModuleFailure(map == FirstMap::Axial ? QStringLiteral("Axial")
                                                       : QStringLiteral("Tangencial"),
                                QStringLiteral("mostrar o mapa"), path, bindDetail(module.binding()));
            return false;
        }
        ModuleStream dados;
        dados.writeLines(patientDataLines(e, when(0), x.indConf));
        dados.rewind();
        x.central.rewind();
        x.lateral.rewind();
        const bool ok = module.ProcessaMapa(
            m_window, &x.central, &x.lateral, x.centroX, x.centroY, dados,
            reinterpret_cast<const TLumetraMatrixRow*>(x.m.data()), x.aneis.data(),
            reinterpret_cast<const TLumetraMatrixRow*>(x.d.data()), x.aux.data(), nullptr, DeviceInfo);
        module.release();
        if (!ok)
            reportModuleFailure(QStringLiteral("Mapa"), QStringLiteral("mostrar o mapa"), path,
                                QStringLiteral("o módulo não tem a função de mapa"));
        return ok;
    }
    const QString path = QDir(dir).filePath(mapModuleFile(FirstMap::MultiOrto));
    UBMapasDLL module;
    if (!module.bind(path)) {
        reportModuleFailure(QStringLiteral("MultiMapas Orto"),
                            QStringLiteral("mostrar os mapas de ortoceratologia"), path,
                            module.binding().result() == BindResult::NotLoaded
                                ? QStringLiteral("o visualizador de ortoceratologia não está instalado")
                                : bindDetail(module.binding()));
        return false;
    }
    std::array<ModuleStream, 4> dados;
    std::vector<MultiMapExam> exams(4);
    for (size_t k = 0; k < 4; ++k) {
        dados[k].writeLines(patientDataLines(e, when(int(k)), x.indConfOrto[k]));
        dados[k].rewind();
        exams[k].dadosPac = &dados[k];
        exams[k].matrizM = reinterpret_cast<const TLumetraMatrixRow*>(x.mOrto[k].data());
        exams[k].matrizD = reinterpret_cast<const TLumetraMatrixRow*>(x.dOrto[k].data());
    }
    const bool ok = module.ProcessaMapasOrto(m_window, exams, x.summary.data(), DeviceInfo);
    module.release();
    if (!ok)
        reportModuleFailure(QStringLiteral("MultiMapas Orto"),
                            QStringLiteral("mostrar os mapas de ortoceratologia"), path);
    return ok;
}

QString storedExamsNote(const QList<SavedExam>& stored)
{
    if (stored.isEmpty())
        return {};
    QStringList lines;
    for (const SavedExam& s : stored)
        lines << QStringLiteral("%1 - exame %2, %3")
                     .arg(s.eye)
                     .arg(s.code)
                     .arg(display::date(s.when.date()) + u' ' + display::time(s.when.time()));
    return QStringLiteral("\n\nJá gravado(s) neste assistente, e que continua(m) gravado(s):\n") +
           lines.join(u'\n');
}

bool NewExamWork::save(ExamEye e, const QString& diagnosis, const QString& observations)
{
    Eye& x = eye(e);
    ExamHeader h;
    h.patientCode = m_patient.codigo;
    h.doctorCode = m_doctorCode;
    h.eye = eyeCode(e);
    h.diagnosis = diagnosis.left(NewExamSession::kMemoLength);
    h.observations = observations.left(NewExamSession::kMemoLength);
    h.captureTimes = x.captured;
    h.study = &m_study;
    if (h.patientCode <= 0 || h.doctorCode <= 0 || !x.detected) {
        showMessage(ExamSaver::failureMessage(
                        QStringLiteral("gravar: faltam o paciente, o médico ou a detecção dos anéis")),
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    // The exam columns are Windows-1252: a character it lacks would be stored as "?".
    for (const auto& [label, text] : {std::pair{QStringLiteral("Diagnóstico"), h.diagnosis},
                                      std::pair{QStringLiteral("Observações"), h.observations}}) {
        if (const QString control = controlCharacterProblem(label, text); !control.isEmpty()) {
            showMessage(control, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
        if (fromWin1252(toWin1252(text)) != text) {
            showMessage(QStringLiteral("O texto de \"%1\" contém caracteres que não podem ser gravados. "
                                       "Retire-os e grave novamente.")
                            .arg(label),
                        QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
            return false;
        }
    }
    ExamSaver saver(m_dm, ExamSaveSettings::fromDevice(), m_clock);
    saver.checkpoint = saveCheckpoint;
    SaveResult r;
    if (!m_orto) {
        NormalExamData n;
        n.header = h;
        n.indConf = x.indConf;
        n.centroX = x.centroX;
        n.centroY = x.centroY;
        n.auxiliares = x.aux;
        n.matrizD = x.d;
        n.matrizM = x.m;
        n.aneis = x.aneis;
        n.central = x.central.bytes();
        n.lateral = x.lateral.bytes();
        r = saver.saveNormal(n);
    } else {
        OrtoExamData o;
        o.header = h;
        o.captures = x.captures;
        r = saver.saveOrto(o);
    }
    if (!r.ok) {
        m_lastFailure = r;
        showMessage((r.busy ? r.failure : ExamSaver::failureMessage(r.failure)) + storedExamsNote(m_stored),
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
        return false;
    }
    m_lastSave = r;
    m_stored += r.exams;
    return true;
}

QByteArray NewExamWork::preview(ExamEye e) const
{
    const Eye& x = eye(e);
    return m_orto ? x.centrals[0].bytes() : x.central.bytes();
}

QList<double> NewExamWork::confidence(ExamEye e) const
{
    const Eye& x = eye(e);
    if (!x.detected)
        return {};
    if (!m_orto)
        return {x.indConf};
    return {x.indConfOrto.begin(), x.indConfOrto.end()};
}

} // namespace lumetra
