#include "newexam/ExamSave.h"

#include "DisplayFormat.h"
#include "FileDigests.h"
#include "Globals.h"
#include "SaveRecovery.h"
#include "SaveRetry.h"
#include "TestPause.h"
#include "TextCodec.h"
#include "UBExamFiles.h"
#include "UBJpeg.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDPacientes.h"
#include "UnitOfWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

namespace lumetra {

namespace {

QString text(const char* field)
{
    return fromWin1252(field);
}

QDateTime toSecond(const QDateTime& t)
{
    const QTime time = t.time();
    return QDateTime(t.date(), QTime(time.hour(), time.minute(), time.second()));
}

double fourDecimals(double v)
{
    return QString::number(v, 'f', 4).toDouble();
}

void writeLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("não foi possível criar %1").arg(path).toStdString());
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += toWin1252(line) + "\r\n";
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(QStringLiteral("não foi possível gravar %1").arg(path).toStdString());
}

const char* const kSuffixes[] = {"d.txt", "m.txt", "a.txt"};

} // namespace

ExamSaveSettings ExamSaveSettings::fromDevice()
{
    ExamSaveSettings s;
    s.examsDir = text(Paths.ExamsDir);
    s.ringCount = DeviceInfo.RingCount;
    s.coneType = text(DeviceInfo.ConeType);
    s.saveCentral = DeviceInfo.SaveCentralImage != 0;
    s.saveLateral = DeviceInfo.SaveLateralImage != 0;
    s.quality = DeviceInfo.ImageQuality;
    return s;
}

QString ultimoExameText(const QString& eye, const QDateTime& when)
{
    return eye + QLatin1Char(' ') + display::date(when.date()) + QLatin1Char(' ') +
           display::time(when.time());
}

QString ExamSaver::failureMessage(const QString& failure)
{
    // A bare CR shows no line break in a message box ("rigidoestá"): CR LF.
    QString m = QStringLiteral("Não foi possivel salvar o exame, verifique se o disco rigido\r\n"
                               "está cheio ou entre em contato com a nossa assistência técnica.");
    if (!failure.isEmpty())
        m += QStringLiteral("\r\n\r\nFalha ao %1\r\nNada deste exame foi gravado.").arg(failure);
    return m;
}

void ExamSaver::at(SavePoint p) const
{
    if (checkpoint)
        checkpoint(p);
    static const char* const names[] = {"exame-insert", "exame-orto",   "exame-files", "exame-images",
                                        "exame-totals", "exame-commit", "exame-move"};
    testPausePoint(names[int(p)]);
}

ExamSaver::ExamSaver(TDMPrincipal& dm, ExamSaveSettings settings, const ExamClock& clock)
    : m_dm(dm), m_settings(std::move(settings)), m_clock(clock)
{
}

SaveResult ExamSaver::run(const ExamHeader& header, const QString& type, int count,
                          const std::function<void(int, int, const QString&, SavedExam&)>& one,
                          const std::function<double(int)>& indConf,
                          const std::function<void(int, int)>& orto)
{
    SaveResult r;
    QString stage = QStringLiteral("criar a pasta de exames %1").arg(m_settings.examsDir);
    if (m_settings.examsDir.isEmpty() || !QDir().mkpath(m_settings.examsDir)) {
        r.failure = stage;
        return r;
    }
    // Files are written here first and only moved beside the patient's other exams once the
    // rows are committed; the directory goes with everything left in it.
    // The folder carries this workstation and process, so that after a crash the next start
    // finishes or undoes it (SaveRecovery) and no other workstation's save is touched.
    QTemporaryDir staging(stagingTemplate(m_settings.examsDir));
    if (!staging.isValid()) {
        r.failure = QStringLiteral("criar uma pasta temporária em %1").arg(m_settings.examsDir);
        return r;
    }
    QList<QPair<QString, QString>> moves;
    // What the patient record said before, to put back should the files not move in.
    QVariantMap patientBefore;
    try {
        patientBefore = m_dm.selectRecord(
            QStringLiteral("SELECT TOTALEXAMES, ULTIMOEXAME FROM PACIENTES WHERE CODIGO = :Codigo"),
            {{QStringLiteral("Codigo"), header.patientCode}});
    } catch (const std::exception& e) {
        r.failure = QStringLiteral("ler o paciente: ") + QString::fromUtf8(e.what());
        return r;
    }
    if (patientBefore.isEmpty()) {
        r.failure = QStringLiteral("encontrar o paciente %1").arg(header.patientCode);
        return r;
    }
    try {
        // Another workstation saving for the same patient holds its row until it commits: the
        // whole unit is undone and run again, the total counted under the row's lock.
        retryOnLockConflict([&] {
            r.exams.clear();
            moves.clear();
            UnitOfWork unit(m_dm);
            lockPatientRow(m_dm, header.patientCode);
            TDExames exames(m_dm);
            QDateTime previous;
            for (int k = 0; k < count; ++k) {
                QDateTime when = toSecond(k < header.captureTimes.size() && header.captureTimes[k].isValid()
                                              ? header.captureTimes[k]
                                              : m_clock.now());
                // Captures of one eye get distinct captions without waiting for the clock.
                if (previous.isValid() && when <= previous)
                    when = previous.addSecs(1);
                previous = when;
                stage = QStringLiteral("gravar o registro do exame");
                at(SavePoint::Insert);
                const int code = exames.InsertExames(
                    header.patientCode, header.doctorCode, when.date(), when.time(), header.eye, indConf(k),
                    type, QString(), header.diagnosis.left(240), header.observations.left(240),
                    m_settings.ringCount, m_settings.coneType);
                if (code <= 0)
                    throw std::runtime_error("o banco de dados não devolveu o código do exame");
                if (header.study)
                    storeExamStudy(m_dm, code, *header.study);
                stampWorkstation(m_dm, QStringLiteral("EXAMES"), code);
                if (orto) {
                    stage = QStringLiteral("gravar os valores de ortoceratologia");
                    at(SavePoint::Orto);
                    orto(k, code);
                }
                SavedExam saved;
                saved.code = code;
                saved.eye = header.eye;
                saved.type = type;
                saved.when = when;
                saved.prefix = examFilePrefix(m_settings.examsDir, header.patientCode, code);
                stage = QStringLiteral("gravar os arquivos do exame");
                at(SavePoint::Files);
                one(k, code, staging.path(), saved);
                const QString staged = examFilePrefix(staging.path(), header.patientCode, code);
                // With the row, in its transaction: every later load checks the files against it.
                recordExamDigest(m_dm, code, examFilesDigest(staged));
                for (const char* suffix : kSuffixes) {
                    const QString target = saved.prefix + QLatin1String(suffix);
                    if (QFileInfo::exists(target))
                        throw std::runtime_error(
                            QStringLiteral("o arquivo %1 já existe e não será substituído")
                                .arg(target)
                                .toStdString());
                    moves.append({staged + QLatin1String(suffix), target});
                    saved.files.append(target);
                }
                r.exams.append(saved);
            }
            stage = QStringLiteral("atualizar o total de exames do paciente");
            at(SavePoint::Totals);
            r.total = exames.CountExamesByPaciente(header.patientCode);
            TDPacientes(m_dm).UpdateExamesPacientesByCodigo(header.patientCode,
                                                            ultimoExameText(header.eye, previous), r.total);
            stage = QStringLiteral("confirmar a gravação no banco de dados");
            at(SavePoint::Commit);
            unit.commit();
        });
    } catch (const WorkstationBusyError& e) {
        r.exams.clear();
        r.busy = true;
        r.failure = e.text();
        return r;
    } catch (const fb::DbError& e) {
        r.exams.clear();
        r.failure = stage + QStringLiteral(": ") + plainDatabaseError(e);
        return r;
    } catch (const std::exception& e) {
        r.exams.clear();
        r.failure = stage + QStringLiteral(": ") + QString::fromUtf8(e.what());
        return r;
    }

    // Committed: the files move into the patient's directory. Should one not move, the exam
    // is taken out again, so that nothing half-saved remains.
    QStringList moved;
    QString moveError;
    try {
        at(SavePoint::Move);
        for (const auto& [from, to] : moves) {
            QDir().mkpath(QFileInfo(to).path());
            if (!QFile::rename(from, to)) {
                moveError = QStringLiteral("mover %1 para %2").arg(from, to);
                break;
            }
            moved.append(to);
            if (moved.size() == 1)
                testPausePoint("exame-moved-one");
        }
    } catch (const std::exception& e) {
        moveError = QStringLiteral("mover os arquivos do exame: ") + QString::fromUtf8(e.what());
    }
    if (moveError.isEmpty()) {
        r.ok = true;
        return r;
    }
    for (const QString& f : moved)
        QFile::remove(f);
    try {
        UnitOfWork undo(m_dm);
        TDExames exames(m_dm);
        for (const SavedExam& s : r.exams)
            exames.DeleteExamesByCodigo(s.code);
        TDPacientes(m_dm).UpdateExamesPacientesByCodigo(
            header.patientCode, patientBefore.value(QStringLiteral("ULTIMOEXAME")).toString(),
            patientBefore.value(QStringLiteral("TOTALEXAMES")).toInt());
        undo.commit();
    } catch (const std::exception& e) {
        moveError += QStringLiteral("; o exame não pôde ser removido do banco de dados: ") +
                     QString::fromUtf8(e.what());
    }
    r.exams.clear();
    r.failure = moveError;
    return r;
}

SaveResult ExamSaver::saveNormal(const NormalExamData& exam)
{
    const auto one = [&](int, int code, const QString& stagingRoot, SavedExam& saved) {
        ExamFileContext ctx;
        ctx.examsDir = stagingRoot;
        ctx.ringCount = m_settings.ringCount;
        GravaArquivoD(ctx, exam.header.patientCode, code, exam.matrizD);
        GravaArquivoM(ctx, exam.header.patientCode, code, exam.matrizM);
        GravaArquivoA(ctx, exam.header.patientCode, code, exam.aneis, exam.centroX, exam.centroY,
                      exam.auxiliares);
        QByteArray central, lateral;
        if (m_settings.saveCentral && !exam.central.isEmpty()) {
            central = TBJpeg::BitmapToJpeg(exam.central, m_settings.quality).data;
            if (central.isEmpty())
                throw std::runtime_error("a imagem central não pôde ser convertida em JPEG");
        }
        if (m_settings.saveLateral && !exam.lateral.isEmpty()) {
            lateral = TBJpeg::BitmapToJpeg(exam.lateral, m_settings.quality).data;
            if (lateral.isEmpty())
                throw std::runtime_error("a imagem lateral não pôde ser convertida em JPEG");
        }
        at(SavePoint::Images);
        TDArquivos(m_dm).InsertArquivos(code, central, lateral);
        saved.images = (central.isEmpty() ? 0 : 1) + (lateral.isEmpty() ? 0 : 1);
    };
    return run(exam.header, QStringLiteral("T"), 1, one, [&](int) { return exam.indConf; }, {});
}

SaveResult ExamSaver::saveOrto(const OrtoExamData& exam)
{
    const auto one = [&](int k, int code, const QString& stagingRoot, SavedExam&) {
        const OrtoCapture& c = exam.captures[size_t(k)];
        if (c.dLines.size() != kMeridians || c.mLines.size() != kMeridians)
            throw std::runtime_error("os dados da captura não têm 360 linhas");
        const QString prefix = examFilePrefix(stagingRoot, exam.header.patientCode, code);
        if (!QDir().mkpath(QFileInfo(prefix).path()))
            throw std::runtime_error(
                QStringLiteral("não foi possível criar %1").arg(QFileInfo(prefix).path()).toStdString());
        writeLines(prefix + QStringLiteral("d.txt"), c.dLines);
        writeLines(prefix + QStringLiteral("m.txt"), c.mLines);
        // The orthokeratology processing gives no centre, auxiliary values or ring limits.
        QStringList a = {QStringLiteral("320"), QStringLiteral("240"), QStringLiteral("@"),
                         QStringLiteral("0"),   QStringLiteral("0"),   QStringLiteral("0"),
                         QStringLiteral("0")};
        for (int i = 0; i < kMeridians; ++i)
            a.append(QString::number(m_settings.ringCount));
        writeLines(prefix + QStringLiteral("a.txt"), a);
    };
    const auto orto = [&](int k, int code) {
        const OrtoCapture& c = exam.captures[size_t(k)];
        TDExames(m_dm).InsertExamesOrto(code, fourDecimals(c.div), 0, fourDecimals(c.raio),
                                        fourDecimals(c.sag));
    };
    return run(
        exam.header, QStringLiteral("O"), 4, one, [&](int k) { return exam.captures[size_t(k)].indConf; },
        orto);
}

} // namespace lumetra
