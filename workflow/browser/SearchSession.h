#pragma once
/// \file
/// The "Localizar Paciente" panel's state without widgets: open or closed, the mode, which of
/// its controls are enabled. Every way of opening goes through open() and every way of closing
/// through close(), so the browser commands it disables come back on each path.

#include "browser/BrowserQueries.h"

namespace lumetra {

struct SearchPanelState
{
    bool open = false;
    SearchMode mode = SearchMode::FirstName;
    QString text;
    bool doctorEnabled = true; ///< CbFind and its label
    bool localizarEnabled = false;
    bool verEnabled = false;
    bool dicas = false; ///< cbDicas
};

class SearchSession
{
public:
    const SearchPanelState& state() const { return m_state; }

    /// Opening: the tips check box mirrors DICAS; the first-name mode; the text cleared.
    /// Answers whether the tips window is to be shown.
    bool open(bool dicasSetting);
    /// Closing: answers the DICAS value to store.
    bool close();
    void setDicas(bool on) { m_state.dicas = on; }
    /// Choosing a mode: the doctor entry only for the name modes; the text cleared.
    void chooseMode(SearchMode mode);
    /// The text changed: "&Ver paciente" off until a search finds someone; "&Localizar" for a
    /// text in the modes that search on demand.
    void textChanged(const QString& text);
    /// A search (or the incremental list) ended with or without rows.
    void searched(bool found) { m_state.verEnabled = found; }

private:
    SearchPanelState m_state;
};

} // namespace lumetra
