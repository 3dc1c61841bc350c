#include "ToolsPreferences.h"

#include "ConvertError.h"
#include "Globals.h"
#include "IniFile.h"
#include "TextCodec.h"
#include "UBIniSettings.h"

#include <QRegularExpression>

#include <stdexcept>

namespace lumetra {

namespace {

const QString kStr = QStringLiteral("Str");
const QString kBool = QStringLiteral("Bool");
const QString kClinica = QStringLiteral("CLINICA");
const QString kOpcoes = QStringLiteral("OPCOES");
const QString kMapa = QStringLiteral("MAPA");

/// The file's own text of a key whose cached value did not convert; empty when it is missing.
QString fileText(const TBIniSettings& s, const QString& section, const QString& key)
{
    return IniFile(s.FileName()).readString(section, key).trimmed();
}

/// A number read through a converting accessor, or the file's text when it does not convert.
template <typename Read>
QVariant converted(const TBIniSettings& s, const QString& section, const QString& key, Read read)
{
    try {
        return read();
    } catch (const EConvertError&) {
        return fileText(s, section, key);
    }
}

QList<PreferenceKey> buildKeys()
{
    using I = PreferenceInput;
    using S = const TBIniSettings&;
    const auto text = [](QString v) { return QVariant(v); };
    const auto flag = [](bool v) { return QVariant(v); };
    return {
        // Dados da Clínica
        {"edtNome", "Nome:", kClinica, "Nome", kStr, I::Text, {}, [=](S s) { return text(s.clinicName()); }},
        {"edtEndereco",
         "Endereço:",
         kClinica,
         "Endereco",
         kStr,
         I::Text,
         {},
         [=](S s) { return text(s.clinicAddress()); }},
        {"edtCidadeEst",
         "Cidade/Estado",
         kClinica,
         "CidadeEst",
         kStr,
         I::Text,
         {},
         [=](S s) { return text(s.clinicCityState()); }},
        {"edtTelefone",
         "Telefone:",
         kClinica,
         "TELEFONE",
         kStr,
         I::Text,
         {},
         [=](S s) { return text(s.clinicPhone()); }},
        {"chkOpt1",
         "Mostrar dados da clínica.",
         kClinica,
         "Opt1",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.printClinicData()); }},
        {"chkOpt2",
         "Mostrar nome do médico.",
         kClinica,
         "Opt2",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.printDoctorName()); }},
        {"chkOpt3",
         "Mostrar logotipo da clínica.",
         kClinica,
         "Opt3",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.printClinicLogo()); }},
        // Configurações, "Mapas"
        {"rbPersonalizado",
         "Personalizado",
         kOpcoes,
         "AUTOINCMAP",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.autoMapIncrement()); }},
        {"edtIncrementoFixo",
         "Incremento fixo:",
         kOpcoes,
         "INCMAP",
         kStr,
         I::Decimal,
         {},
         [=](S s) {
             return converted(s, kOpcoes, "INCMAP",
                              [&] { return QVariant(QString::number(s.mapIncrement(), 'f', 2)); });
         }},
        {"rgTipoCeratometria",
         "Tipo de Ceratometria padrão:",
         kOpcoes,
         "TIPOCERATOMETRIA",
         kStr,
         I::Choice,
         {"Simulada", "Convencional"},
         [=](S s) { return text(s.keratometryType()); }},
        {"chkExibeGrade",
         "Exibir grade de escala sobre o mapa",
         kMapa,
         "EXIBEGRADE",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.showGrid()); }},
        {"chkCeratometriaPontual",
         "Exibir ceratometria pontual",
         kMapa,
         "EXIBECERATOMETRIAPONTUAL",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.showPointKeratometry()); }},
        {"cmbCor",
         "Cor:",
         kMapa,
         "CORCERATOMETRIAPONTUAL",
         kStr,
         I::Choice,
         {"Amarela", "Azul", "Branca", "Preta", "Vermelha"},
         [=](S s) { return text(s.pointKeratometryColour()); }},
        // Configurações, "Captura e Processamento"
        {"chkSalvarImagem",
         "Habilitar botão (Salvar Imagem) no módulo Digitalização",
         kOpcoes,
         "SalvarImagemCaptura",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.saveCaptureImage()); }},
        {"chkAutoCaptura",
         "Executar o DuraRizuro antes de congelar a imagem",
         kOpcoes,
         "AUTOPCAPTURA",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.autoCapture()); }},
        {"edtTempoEspera",
         "Tempo de espera (ms): ",
         kOpcoes,
         "DELAYAUTOPCAPTURA",
         kStr,
         I::Integer,
         {},
         [=](S s) { return text(QString::number(s.autoCaptureDelay_ms())); }},
        {"chkAutoAneis",
         "Detectar os anéis automaticamente",
         kOpcoes,
         "AUTOANEIS",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.autoRings()); }},
        {"spnIndiceConf",
         "Índice de confiabilidade (mínimo aceitável - em %):",
         kOpcoes,
         "INDICECONF",
         kStr,
         I::Percent,
         {},
         [=](S s) {
             return converted(s, kOpcoes, "INDICECONF",
                              [&] { return QVariant(QString::number(s.confidenceIndex())); });
         }},
        {"edtValorCentral",
         "Valor central:",
         kOpcoes,
         "TVLCENTRAL",
         kStr,
         I::Integer,
         {},
         [=](S s) { return text(QString::number(s.scanToleranceCentral())); }},
        {"edtIncremento",
         "Incremento:",
         kOpcoes,
         "TINCREMENTO",
         kStr,
         I::Integer,
         {},
         [=](S s) { return text(QString::number(s.scanToleranceStep())); }},
        // Configurações, "Exames"
        {"chkImagemCentral",
         "Imagem Central",
         kOpcoes,
         "sImagemCentral",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.saveCentralImage()); }},
        {"chkImagemLateral",
         "Imagem Lateral",
         kOpcoes,
         "sImagemLateral",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.saveLateralImage()); }},
        {"spnQualidade",
         "Compactação / Qualidade da Imagem (%):",
         kOpcoes,
         "QualidadeImagem",
         kStr,
         I::Percent,
         {},
         [=](S s) { return text(s.imageQualityText()); }},
        {"rgMapaPadrao",
         "Mapa padrão novo exame:",
         kOpcoes,
         "MapaPadraoNovoExame",
         kStr,
         I::Choice,
         {"Axial", "Tangencial"},
         [=](S s) { return text(s.defaultNewExamMap()); }},
        {"chkAutoExame",
         "Realiza exame após o cadastro do paciente",
         kOpcoes,
         "AUTOEXAME",
         kBool,
         I::Flag,
         {},
         [=](S s) { return flag(s.autoExam()); }},
        // "Idioma" (hidden): a list without entries, so the stored language is always kept.
        {"cmbIdioma",
         "Idioma",
         kOpcoes,
         "IDIOMA",
         kStr,
         I::Choice,
         {},
         [=](S s) { return text(s.language()); }},
    };
}

} // namespace

const QList<PreferenceKey>& preferenceKeys()
{
    static const QList<PreferenceKey> keys = buildKeys();
    return keys;
}

const PreferenceKey* preferenceKey(const QString& control)
{
    for (const PreferenceKey& k : preferenceKeys())
        if (k.control == control)
            return &k;
    return nullptr;
}

void ToolsPreferences::load(const TBIniSettings& settings)
{
    m_values.clear();
    for (const PreferenceKey& k : preferenceKeys())
        m_values.insert(k.control, k.cached(settings));
    m_dirty = false;
}

void ToolsPreferences::setValue(const QString& control, const QVariant& value)
{
    const PreferenceKey* k = preferenceKey(control);
    if (!k)
        throw std::out_of_range("no preference control " + control.toStdString());
    const QVariant v =
        k->input == PreferenceInput::Flag ? QVariant(value.toBool()) : QVariant(value.toString());
    if (m_values.value(control) != v) {
        m_values.insert(control, v);
        m_dirty = true;
    }
}

int ToolsPreferences::choiceIndex(const PreferenceKey& key, const QString& text)
{
    for (int i = 0; i < key.choices.size(); ++i)
        if (key.choices.at(i).compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QString> ToolsPreferences::storedNumber(const PreferenceKey& key, const QString& typed)
{
    QString t = typed.trimmed();
    switch (key.input) {
    case PreferenceInput::Decimal: {
        // An empty box has always meant the usual half-step increment.
        if (t.isEmpty())
            return QStringLiteral("0.50");
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        static const QRegularExpression re(QStringLiteral("^\\d{1,6}(\\.\\d{1,6})?$"));
        if (!re.match(t).hasMatch())
            return std::nullopt;
        bool ok = false;
        const double v = t.toDouble(&ok); // QString::toDouble reads the C locale's "."
        if (!ok || v <= 0)
            return std::nullopt;
        return t;
    }
    case PreferenceInput::Integer: {
        static const QRegularExpression re(QStringLiteral("^\\d{1,9}$"));
        if (!re.match(t).hasMatch())
            return std::nullopt;
        return QString::number(t.toInt());
    }
    case PreferenceInput::Percent: {
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok || v < 25 || v > 100)
            return std::nullopt;
        return QString::number(v);
    }
    default:
        return t;
    }
}

std::optional<PreferenceProblem> ToolsPreferences::validate() const
{
    for (const PreferenceKey& k : preferenceKeys()) {
        if (k.input == PreferenceInput::Text) {
            // The settings file is 8-bit text: a letter it cannot hold would be stored as "?".
            const QString typed = m_values.value(k.control).toString();
            if (fromWin1252(toWin1252(typed)) != typed)
                return PreferenceProblem{
                    k.control, QStringLiteral("O texto de \"%1\" contém caracteres que não podem ser "
                                              "gravados. Use apenas letras, números e sinais comuns.")
                                   .arg(k.caption.trimmed())};
            continue;
        }
        if (k.input != PreferenceInput::Decimal && k.input != PreferenceInput::Integer &&
            k.input != PreferenceInput::Percent)
            continue;
        const QString typed = m_values.value(k.control).toString();
        if (storedNumber(k, typed))
            continue;
        QString caption = k.caption.trimmed();
        QString hint;
        switch (k.input) {
        case PreferenceInput::Decimal:
            hint = QStringLiteral("Informe um número maior que zero, com ponto decimal (por exemplo 0.50).");
            break;
        case PreferenceInput::Integer:
            hint = QStringLiteral("Informe um número inteiro, sem sinal nem casas decimais.");
            break;
        default:
            hint = QStringLiteral("Informe um valor de 25 a 100.");
            break;
        }
        return PreferenceProblem{
            k.control,
            QStringLiteral("O valor de \"%1\" não é válido: \"%2\".\n%3").arg(caption, typed, hint)};
    }
    return std::nullopt;
}

QList<PreferenceWrite> ToolsPreferences::writes() const
{
    QList<PreferenceWrite> out;
    for (const PreferenceKey& k : preferenceKeys()) {
        const QVariant v = m_values.value(k.control);
        PreferenceWrite w{k.kind, k.section, k.key, {}, false};
        switch (k.input) {
        case PreferenceInput::Flag:
            w.flag = v.toBool();
            break;
        case PreferenceInput::Choice: {
            const int i = choiceIndex(k, v.toString());
            if (i < 0)
                continue; // what the file holds stays
            w.text = k.choices.at(i);
            break;
        }
        case PreferenceInput::Text:
            w.text = v.toString();
            break;
        default:
            w.text = storedNumber(k, v.toString()).value_or(v.toString());
            break;
        }
        out << w;
    }
    return out;
}

bool ToolsPreferences::save(TBIniSettings& settings)
{
    for (const PreferenceWrite& w : writes())
        if (!settings.WriteValue(w.kind, w.section, w.key, w.text, w.flag))
            return false;
    m_dirty = false;
    return true;
}

void publishPreferences(const TBIniSettings& s)
{
    // The preference fields of the one table of settings keys to DeviceInfo fields.
    PublishPreferences(s);
}

} // namespace lumetra
