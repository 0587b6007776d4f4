#pragma once

#include <memory>
#include <optional>

#include <QHash>
#include <QString>

#include "platform/system/connectivite.h"
#include "platform/system/stockage_securise.h"
#include "platform/values/valeur.h"

class BackendTestCloud;
class KitCloud;

// The real backend in-process, one kit over it and the application context that the session
// providers read (the kit, an in-memory secure storage, a manual connectivity source).
class SessionBackend final
{
public:
    SessionBackend();
    ~SessionBackend();

    BackendTestCloud& backend() { return *m_backend; }
    KitCloud& kit() { return *m_kit; }
    StockageSecuriseMemoire& stockage() { return m_stockage; }
    SourceConnectiviteManuelle& connectivite() { return m_connectivite; }

    // Writes or deletes a document straight in the store, as the backend itself would.
    void semer(const QString& chemin, const Carte& champs);
    void effacer(const QString& chemin);
    std::optional<Carte> lireStocke(const QString& chemin);

    // A new account whose ID token carries these claims, signed in on the kit; gives its uid.
    QString connecterNouveauCompte(const Carte& revendications = {});
    QString emailDe(const QString& uid) const;
    void connecter(const QString& uid);
    void deconnecter();

    static inline const QString motDePasse = QStringLiteral("secret1");

private:
    std::unique_ptr<BackendTestCloud> m_backend;
    StockageSecuriseMemoire m_stockage;
    SourceConnectiviteManuelle m_connectivite;
    std::unique_ptr<KitCloud> m_kit;
    QHash<QString, QString> m_emails;
};
