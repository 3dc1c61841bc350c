#include "RefusalText.h"

#include <lumetra_module.h>

namespace lumetra {

QString refusalText(int32_t code)
{
    switch (code) {
    case LUMETRA_REFUSED_NOT_A_BITMAP:
        return QStringLiteral(
            "a imagem capturada está vazia ou não é um bitmap; digitalize a imagem novamente");
    case LUMETRA_REFUSED_WRONG_SIZE:
        return QStringLiteral("a imagem não tem 640 x 480 pixels; verifique a câmera e digitalize novamente");
    case LUMETRA_REFUSED_NO_RINGS:
        return QStringLiteral("os anéis não aparecem na imagem; posicione o olho aberto em frente ao cone e "
                              "digitalize novamente");
    case LUMETRA_REFUSED_DAMAGED_RINGS:
        return QStringLiteral(
            "os anéis estão incompletos ou irregulares demais para a medida (pálpebras, cílios, "
            "reflexos ou filme lacrimal); peça ao paciente que pisque, abra bem o olho e "
            "digitalize novamente");
    case LUMETRA_REFUSED_NO_CONE:
        return QStringLiteral(
            "os dados do cone do aparelho não puderam ser usados; verifique o tipo de cone nas "
            "Ferramentas e a instalação");
    case LUMETRA_REFUSED_BAD_ARGUMENTS:
        return QStringLiteral(
            "o módulo recebeu dados incompletos do programa; digitalize a imagem novamente");
    case LUMETRA_REFUSED_OUT_OF_FOCUS:
        return QStringLiteral(
            "a imagem está fora de foco; ajuste a distância do aparelho ao olho até os anéis "
            "ficarem nítidos e digitalize novamente");
    default:
        return QStringLiteral("o módulo recusou a imagem (código %1)").arg(code);
    }
}

} // namespace lumetra
