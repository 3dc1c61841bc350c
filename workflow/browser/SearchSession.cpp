/*
 * Keeps the search panel's state consistent as it opens, closes, changes mode or gets new text;
 * chooseMode ends in textChanged, so both buttons are worked out again for the new mode.
 */
#include "browser/SearchSession.h"

namespace lumetra {

bool SearchSession::open(bool dicasSetting)
{
    m_state = SearchPanelState{};
    m_state.open = true;
    m_state.dicas = dicasSetting;
    return dicasSetting;
}

bool SearchSession::close()
{
    m_state.open = false;
    m_state.verEnabled = false;
    m_state.localizarEnabled = false;
    return m_state.dicas;
}

void SearchSession::chooseMode(SearchMode mode)
{
    // Set before textChanged, which reads the mode.
    m_state.mode = mode;
    m_state.doctorEnabled = searchModeUsesDoctor(mode);
    textChanged(QString());
}

void SearchSession::textChanged(const QString& text)
{
    m_state.text = text;
    m_state.verEnabled = false;
    m_state.localizarEnabled = !text.isEmpty() && m_state.mode != SearchMode::FirstName;
}

} // namespace lumetra
