#pragma once

#include <memory>

#include <QString>

#include "platform/cloud/options_cloud.h"
#include "tests/support/horloge_serveur.h"

class Carte;
class KitCloud;
class ServeurEmbarque;
class StockageSecurise;

// The real backend in-process (low password-hashing limits, its own data folder) and kits that talk
// to it, each one a "device" with its own secure storage unless one is given.
class BackendTestCloud
{
public:
    BackendTestCloud();
    ~BackendTestCloud();

    ServeurEmbarque& serveur() { return *m_serveur; }
    OptionsCloud options() const;
    std::unique_ptr<KitCloud> nouveauKit(StockageSecurise& stockage) const;
    // A new e-mail for this run ("n3@essai.fr").
    QString nouvelEmail();
    // Stops the backend, then starts it again on the same port with the same data.
    void arreter();
    void redemarrer();
    bool enMarche() const { return static_cast<bool>(m_serveur); }
    // Moves the accounts' clock forward.
    void avancerHorloge(qint64 secondes) { m_horlogeComptes.avancer(secondes); }
    // The document store's clock: server times, the functions' "now".
    HorlogeServeur& horlogeDocuments() { return m_horlogeDocuments; }
    // The code of the last SMS sent to the number (empty when none).
    QString dernierCodeSms(const QString& telephone);
    // Replaces the custom claims of an account, as the admin command does.
    void definirRevendications(const QString& uid, const Carte& revendications);
    // Deletes the default supplier and the walk-in client the backend gives a new shop, once made, for
    // the tests that count a shop's files from none.
    void retirerFichesDeDepart(const QString& boutiqueId);

private:
    HorlogeServeur m_horlogeComptes;
    HorlogeServeur m_horlogeDocuments;
    std::unique_ptr<ServeurEmbarque> m_serveur;
    QString m_dossier;
    quint16 m_port = 0;
    int m_compteur = 0;
};
