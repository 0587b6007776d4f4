#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "platform/cloud/client_documents_rest.h"
#include "platform/values/horodatage.h"

class ErreurCloud;
class Joignabilite;
class Horloge;
class QTimer;
class QWebSocket;

// The listen channel: one WebSocket for the kit, opened with the first target and kept while there
// are targets. The ID token is its first message and is renewed before it expires. A dropped
// connection is reported to every target (coupure) and opened again; the targets are then added
// again and get their whole result anew. A connection that fails or drops by the network's doing tells
// the reachability that the backend does not answer; an accepted token tells it that it does.
class CanalEcouteCloud final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CanalEcouteCloud)

public:
    struct Cible {
        // A server change: a document entered or changed (champs, with its updateTime), or left the
        // result (none).
        std::function<void(const QString& chemin,
                           const std::optional<Carte>& champs,
                           const std::optional<Horodatage>& modification)>
            changement;
        // The target is current as of this time (after its first result and after each change).
        std::function<void(const Horodatage& lecture)> courant;
        // The connection dropped; the target is added again when it comes back.
        std::function<void(const ErreurCloud& erreur)> coupure;
        // The target was refused or failed; it is removed.
        std::function<void(const ErreurCloud& erreur)> echec;
    };

    // horloge: "now" of the token's expiry; horloge and joignabilite must outlive the channel.
    CanalEcouteCloud(QUrl url,
                     QString racineNoms,
                     ClientDocumentsRest::FournisseurJeton jeton,
                     const Horloge& horloge,
                     Joignabilite& joignabilite,
                     QObject* parent = nullptr);
    ~CanalEcouteCloud() override;

    // ajout: the "ajouter" message without its cible. Gives the target's number.
    int ajouter(nlohmann::ordered_json ajout, Cible cible);
    void retirer(int numero);
    // The signed-in user changed: the connection is opened again with the new token.
    void renouvelerSession();
    // Inactive (the application says it is offline): the connection is closed, reported to the
    // targets as a drop, and not opened again until it is active.
    void definirActif(bool actif);

private:
    void ouvrir();
    QCoro::Task<> authentifier();
    // A message that cannot be handled (malformed, or a target's handler failed) fails its target.
    void surMessage(const QString& texte);
    void traiterMessage(const nlohmann::ordered_json& m, int numero);
    void echouerCible(int numero, std::exception_ptr cause);
    void surFermeture();
    void envoyer(const nlohmann::ordered_json& message);
    void envoyerAjout(int numero);

    struct Entree;

    QUrl m_url;
    QString m_racineNoms;
    ClientDocumentsRest::FournisseurJeton m_jeton;
    const Horloge& m_horloge;
    QPointer<Joignabilite> m_joignabilite;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer* m_reprise = nullptr;
    QTimer* m_renouvellement = nullptr;
    std::map<int, std::unique_ptr<Entree>> m_cibles;
    int m_suivante = 1;
    int m_delaiRepriseMs = 100;
    bool m_authentifie = false;
    bool m_actif = true;
};
