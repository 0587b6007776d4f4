#pragma once

class KitCloud;
class SourceConnectivite;
class StockageSecurise;

// What start-up prepares before the state container exists and keeps for the whole run: the client
// kit of the backend, the secure storage and the connectivity monitor. Tests set their own.
struct ContexteApplication {
    KitCloud* kit = nullptr;
    StockageSecurise* stockage = nullptr;
    SourceConnectivite* connectivite = nullptr;
    bool backendEmbarque = false; // in-process: it always answers
};

void definirContexteApplication(ContexteApplication contexte);
// Throws std::logic_error when start-up has not set it.
const ContexteApplication& contexteApplication();
