#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "platform/state/conteneur.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"

// The session fixture (real backend, kit, application context) with what the shop screens need besides:
// the REST client on the backend with the signed-in user's token, a fixed device id, and containers whose
// cache database is a new file of a temporary folder, its current user the kit's.
class EnvironnementBoutique final
{
public:
    EnvironnementBoutique();
    ~EnvironnementBoutique();

    SessionBackend& session() { return m_session; }
    std::unique_ptr<Conteneur> nouveauConteneur(std::vector<Surcharge> autres = {});

    // A new owner, signed in, with one shop of that name (already warmed up on this device unless
    // premierChargement); gives the shop id.
    QString nouveauProprietaire(const QString& nomBoutique, bool premierChargement = false);
    // A new employee of the shop, signed in, with these permissions; gives its uid.
    QString nouvelEmploye(const QString& boutiqueId, const Carte& permissions, const QString& nom = {});
    // A shop of the owner uid (readable by members only), its name, its members.
    QString nouvelleBoutique(const QString& proprietaire, const QString& nom, const QStringList& membres);
    void marquerPremierChargementFait(const QString& boutiqueId);
    // The bytes of the file stored at that name, none when there is no such file.
    std::optional<QByteArray> fichierStocke(const QString& nom);

private:
    SessionBackend m_session;
    QTemporaryDir m_dossier;
    int m_fichiers = 0;
    int m_boutiques = 0;
};

Liste listeTextes(const QStringList& textes);
