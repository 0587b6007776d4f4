/*
 * Carries one WebSocket client from its token to its close. Client messages enter through
 * onMessage, which authenticates the caller and adds or removes targets; commits enter through
 * publier, which turns them into change messages. A target's first result is read in place or on
 * the read pool, and in the second case m_enAttente collects the commits that touch the target
 * until its snapshot has been sent. m_cibles, m_ciblesParCollection and m_enAttente speak of the
 * same targets, so ajouter, retirer and oublierCibles change them together. Read rights are
 * checked again before each batch of changes, so a sending call may itself remove the target it
 * was given.
 */
#include "backend/http/connexion_ecoute.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include <QLoggingCategory>
#include <QSet>
#include <QWebSocket>

#include "backend/auth/erreur_comptes.h"
#include "backend/auth/service_comptes.h"
#include "backend/http/codec_rest.h"
#include "backend/http/controle_acces_regles.h"
#include "backend/http/lectures_paralleles.h"
#include "backend/rules/regles_acces.h"
#include "backend/store/chemin_document.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"
#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"

using Json = nlohmann::ordered_json;

Q_LOGGING_CATEGORY(lcEcoute, "talvo.backend.ecoute")

namespace
{

// A message before the token is accepted holds a token only; after, a target's query.
constexpr qint64 tailleMaxMessageAnonyme = 64 * 1024;
// Takes the place of the smaller cap once authentifier has accepted a token.
constexpr qint64 tailleMaxMessage = 10 * 1024 * 1024;

const char* nomGenre(ChangementEcoute::Genre genre)
{
    switch (genre) {
    case ChangementEcoute::Genre::Ajoute:
        return "ajoute";
    case ChangementEcoute::Genre::Modifie:
        return "modifie";
    case ChangementEcoute::Genre::Supprime:
        return "supprime";
    }
    return "";
}

// Compact text, without spaces or line breaks; ordered_json keeps the members in the order they
// are written, so "type" comes first in the messages built here.
QByteArray texte(const Json& j)
{
    return QByteArray::fromStdString(j.dump());
}

// An absent member and one that is not a text are refused alike. The last line dereferences the
// iterator, so it relies on refuserArgument throwing.
QString texteMembre(const Json& m, const char* nom)
{
    const auto it = m.find(nom);
    if (it == m.end() || !it->is_string())
        refuserArgument(QStringLiteral("« %1 » : un texte est attendu.").arg(QLatin1String(nom)));
    return QString::fromStdString(it->get<std::string>());
}

// Whether the caller may read what the target follows, as the store now is.
bool cibleLisible(MagasinDocuments& magasin,
                  ControleAccesRegles& acces,
                  const QString& projet,
                  const Identite& identite,
                  const CibleEcoute& cible)
{
    // A query is decided from its structure alone, without reading documents; a single document is
    // read first, because its fields take part in the decision.
    const ReglesAcces regles = acces.regles(projet);
    if (cible.estRequete())
        return regles.peutInterroger(&identite, cible.requeteStructuree());
    const auto doc = magasin.lire(projet, cible.chemin());
    // A document that does not exist is passed as nullopt, which the rules can tell from a
    // document without fields.
    return regles.peutLire(&identite, cible.chemin(), doc ? std::optional<Carte>(doc->champs) : std::nullopt);
}

// The "changements" then "courant" messages of the target.
QList<QByteArray> messagesChangements(const QString& projet,
                                      qint64 numero,
                                      const CibleEcoute& cible,
                                      const QList<ChangementEcoute>& changements,
                                      const Horodatage& date)
{
    // Formatted once, so that both messages carry the same readTime.
    const std::string lecture = codec_rest::texteHorodatage(date).toStdString();
    Json liste = Json::array();
    for (const ChangementEcoute& c : changements) {
        Json e = Json::object();
        e["genre"] = nomGenre(c.genre);
        if (c.document) {
            std::optional<QList<CheminChamp>> masque;
            // A query target sends the fields its selection names; a document target leaves the
            // mask unset and sends the whole document.
            if (cible.estRequete())
                masque = cible.requeteStructuree().selection;
            e["document"] = codec_rest::document(projet, *c.document, masque);
        } else {
            // With no document to show, the client gets its name and the date of the change,
            // enough to find its own copy.
            e["nom"] = nomDocument(projet, c.chemin).toStdString();
            e["updateTime"] = codec_rest::texteHorodatage(c.date).toStdString();
        }
        liste.push_back(std::move(e));
    }
    // "courant" follows even an empty list: a first result without documents gives "changements"
    // with [] and then "courant", which tells the client that the target is up to date.
    return {
        texte({{"type", "changements"}, {"cible", numero}, {"changements", liste}, {"readTime", lecture}}),
        texte({{"type", "courant"}, {"cible", numero}, {"readTime", lecture}})};
}

} // namespace

// What the pool read of a target: the target with what it sends, the snapshot's commit, and the
// messages to send, or the refusal or the failure to tell.
struct ConnexionEcoute::PremierResultat {
    // Set only when the read succeeded; envoyerPremier chooses between messages and error by it.
    std::optional<CibleEcoute> cible;
    // Compared with ResultatSuivi::numero to drop the commits the snapshot already shows.
    qint64 numeroValidation = 0;
    QList<QByteArray> messages;
    QString statut; // an error's, empty when read
    QString message;
};

ConnexionEcoute::ConnexionEcoute(std::unique_ptr<QWebSocket> socket,
                                 QString projet,
                                 MagasinDocuments& magasin,
                                 ServiceComptes& comptes,
                                 ControleAccesRegles& acces,
                                 const ParametresEcoute& parametres,
                                 LecturesParalleles* lectures,
                                 QObject* parent)
    : QObject(parent)
    , m_socket(std::move(socket))
    , m_projet(std::move(projet))
    , m_magasin(magasin)
    , m_comptes(comptes)
    , m_acces(acces)
    , m_lectures(lectures)
    , m_ciblesMax(parametres.ciblesMax)
{
    // Set before any message can be handled, so a client without a token is held to the small cap
    // from its first frame.
    m_socket->setMaxAllowedIncomingFrameSize(tailleMaxMessageAnonyme);
    m_socket->setMaxAllowedIncomingMessageSize(tailleMaxMessageAnonyme);
    m_authentification.setSingleShot(true);
    connect(&m_authentification, &QTimer::timeout, this, [this] {
        if (!m_identite)
            fermer(QStringLiteral("Authentification requise : le jeton n'est pas venu à temps."));
    });
    // Started here rather than on a first message, so a client that stays silent is closed too.
    m_authentification.start(parametres.delaiAuthentificationMs);
    m_expiration.setSingleShot(true);
    connect(&m_expiration, &QTimer::timeout, this,
            [this] { fermer(QStringLiteral("Jeton d'identité expiré.")); });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &ConnexionEcoute::onMessage);
    // The targets and the identity go before terminee is emitted: a commit published between the
    // signal and the deletion then finds no identity, and publier returns at once.
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] {
        oublierCibles();
        m_identite.reset();
        emit terminee();
    });
}

ConnexionEcoute::~ConnexionEcoute()
{
    // m_socket is declared first and so destroyed last, after the maps and timers. Without this, a
    // "disconnected" emitted while it is destroyed would run the lambda above on members that no
    // longer exist.
    m_socket->disconnect(this);
}

void ConnexionEcoute::ecrire(const QByteArray& json)
{
    m_socket->sendTextMessage(QString::fromUtf8(json));
}

// Ends the connection for good. The identity is cleared here, so a caller must return without
// using *m_identite afterwards.
void ConnexionEcoute::fermer(const QString& message)
{
    if (m_fermee)
        return;
    m_fermee = true;
    m_expiration.stop();
    m_authentification.stop();
    oublierCibles();
    m_identite.reset();
    // Sent before the close so that the client learns the reason. It has no "cible", unlike the
    // errors of erreurCible, since it concerns the whole connection.
    ecrire(texte({{"type", "erreur"}, {"status", "UNAUTHENTICATED"}, {"message", message.toStdString()}}));
    m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("UNAUTHENTICATED"));
}

// An unknown number is ignored, which lets erreurCible be called for a target that was refused
// before being added.
void ConnexionEcoute::retirer(qint64 numero)
{
    const auto it = m_cibles.find(numero);
    if (it == m_cibles.end())
        return;
    // The collection is asked of the target itself, so the index must be cleaned before the target
    // is erased from m_cibles.
    const auto index = m_ciblesParCollection.find(it->second.collection());
    if (index != m_ciblesParCollection.end()) {
        index->erase(numero);
        // An emptied set is dropped, or the index would keep an entry for every collection once
        // followed.
        if (index->empty())
            m_ciblesParCollection.erase(index);
    }
    m_cibles.erase(it);
    // A read still running for this number then finds no entry in recevoirPremier, and its result
    // is ignored.
    m_enAttente.erase(numero);
}

void ConnexionEcoute::oublierCibles()
{
    m_cibles.clear();
    m_ciblesParCollection.clear();
    m_enAttente.clear();
}

// Ends the target as well as telling the client. A reference or iterator to it in m_cibles is
// invalid once this returns.
void ConnexionEcoute::erreurCible(qint64 numero, const QString& statut, const QString& message)
{
    retirer(numero);
    Json e = {{"type", "erreur"},
              {"cible", numero},
              {"status", statut.toStdString()},
              {"message", message.toStdString()}};
    ecrire(texte(e));
}

void ConnexionEcoute::onMessage(const QString& message)
{
    if (m_fermee)
        return;
    // Declared outside the try so that the handlers can see it: once it is set, a store error is
    // told as that target's and removes it; before, it is told without a target.
    std::optional<qint64> numero;
    try {
        const Json m = analyserJsonBorne(message.toUtf8());
        if (!m.is_object())
            refuserArgument(QStringLiteral("Un objet JSON est attendu."));
        const QString type = texteMembre(m, "type");
        // Handled before the identity test because the same message serves to sign in and, later,
        // to renew the token.
        if (type == QLatin1String("jeton")) {
            authentifier(texteMembre(m, "jeton"));
            return;
        }
        if (!m_identite) {
            fermer(QStringLiteral("Authentification requise : le premier message porte le jeton."));
            return;
        }
        const auto cible = m.find("cible");
        // Only a JSON integer passes: 3 is accepted, while "3" and 3.0 are refused.
        if (cible == m.end() || !cible->is_number_integer())
            refuserArgument(QStringLiteral("« cible » : un entier est attendu."));
        numero = cible->get<qint64>();
        if (type == QLatin1String("retirer")) {
            retirer(*numero);
            return;
        }
        if (type != QLatin1String("ajouter"))
            refuserArgument(QStringLiteral("Type de message inconnu : %1").arg(type));
        if (m_cibles.count(*numero))
            refuserArgument(QStringLiteral("La cible %1 est déjà suivie.").arg(*numero));
        // Targets whose first result is still being read count too, since ajouter stores them at
        // once. With a maximum of 2, a third target is refused while two are followed.
        if (static_cast<int>(m_cibles.size()) >= m_ciblesMax)
            throw ErreurBackend(
                CodeStatut::RessourceEpuisee,
                QStringLiteral("Cette connexion suit déjà %1 cibles, le maximum.").arg(m_ciblesMax));
        if (m.contains("document")) {
            const QString chemin = cheminDepuisNom(m_projet, texteMembre(m, "document"));
            // Documents sit at even depths: "villes/paris" has 2 segments and passes, "villes" or
            // "villes/paris/rues" has 1 or 3 and names a collection.
            if (chemin.split(QLatin1Char('/')).size() % 2 != 0)
                refuserArgument(QStringLiteral("« %1 » n'est pas un document.").arg(chemin));
            ajouter(*numero, CibleEcoute::document(chemin));
            return;
        }
        const QString nomParent = texteMembre(m, "parent");
        // The root of the documents has no path below it, so it is given as an empty parent
        // instead of going through cheminDepuisNom.
        const QString parent =
            nomParent == racineDocuments(m_projet) ? QString() : cheminDepuisNom(m_projet, nomParent);
        const auto requete = m.find("structuredQuery");
        if (requete == m.end())
            refuserArgument(QStringLiteral("Une cible a « document » ou « parent » et « structuredQuery »."));
        ajouter(*numero, CibleEcoute::requete(codec_rest::requete(*requete, parent)));
    } catch (const ErreurBackend& e) {
        if (numero)
            erreurCible(*numero, nomStatut(e.statut()), e.message());
        else
            ecrire(texte({{"type", "erreur"},
                          {"status", nomStatut(e.statut()).toStdString()},
                          {"message", e.message().toStdString()}}));
    } catch (const ErreurValeur& e) {
        ecrire(texte(
            {{"type", "erreur"}, {"status", "INVALID_ARGUMENT"}, {"message", e.message().toStdString()}}));
    } catch (const Json::exception& e) {
        // Json::exception derives from std::exception, so this handler has to stay before the last
        // one to keep its own message.
        ecrire(texte({{"type", "erreur"},
                      {"status", "INVALID_ARGUMENT"},
                      {"message", std::string("JSON invalide : ") + e.what()}}));
    } catch (const std::exception& e) {
        // The cause goes to the log only; the client is given a general text.
        qCWarning(lcEcoute) << "message d'écoute :" << e.what();
        if (numero)
            erreurCible(*numero, QStringLiteral("INTERNAL"), QStringLiteral("Erreur interne."));
    }
}

void ConnexionEcoute::authentifier(const QString& jeton)
{
    Identite identite;
    try {
        identite = m_comptes.verifierJeton(jeton);
    } catch (const ErreurComptes&) {
        fermer(QStringLiteral("Jeton d'identité invalide ou expiré."));
        return;
    }
    // A renewal must keep the account, because the targets already followed were added for it.
    if (m_identite && m_identite->uid != identite.uid) {
        fermer(QStringLiteral("Le jeton renouvelé est celui d'un autre compte."));
        return;
    }
    // Replaced even for the same account: verifierCompte reads the expiration and the issue time
    // of the latest token.
    m_identite = identite;
    m_authentification.stop();
    m_socket->setMaxAllowedIncomingFrameSize(tailleMaxMessage);
    m_socket->setMaxAllowedIncomingMessageSize(tailleMaxMessage);
    // The expiration is in seconds and the clock in milliseconds: an expiration of 1000 at clock
    // 400000 leaves 600000 ms, ten minutes.
    const qint64 reste = identite.expiration * 1000 - m_comptes.maintenantMs();
    // QTimer takes an int, hence the upper bound; a token already past gives 0 and fires on the
    // next turn of the event loop. Starting a running timer restarts it, so a renewal replaces the
    // earlier deadline.
    m_expiration.start(static_cast<int>(std::clamp<qint64>(reste, 0, std::numeric_limits<int>::max())));
    ecrire(texte(
        {{"type", "authentifie"}, {"uid", identite.uid.toStdString()}, {"expiration", identite.expiration}}));
}

// Needs an accepted identity and a number not yet followed, both checked by onMessage: emplace
// would otherwise keep the old target and drop the new one.
void ConnexionEcoute::ajouter(qint64 numero, CibleEcoute cible)
{
    auto& suivie = m_cibles.emplace(numero, std::move(cible)).first->second;
    m_ciblesParCollection[suivie.collection()].insert(numero);
    // Without a pool the result is read and sent before returning. An ErreurBackend thrown here
    // reaches onMessage, whose erreurCible takes the target just stored out again.
    if (!m_lectures) {
        const Horodatage date = m_magasin.maintenant();
        envoyer(numero, suivie, suivie.initialiser(m_magasin, m_projet), date);
        return;
    }
    const quint64 jeton = ++m_jetons;
    // The entry exists before the read is launched, so publier sets aside every later commit that
    // touches the target, whatever moment the snapshot is taken at.
    m_enAttente[numero] = EnAttente{jeton, {}};
    // The project, identity and target are copied, because this thread may renew the token or
    // remove the target during the read. The outer closure runs on the pool and must leave the
    // members alone; the one it returns runs back here and may use them.
    m_lectures->lancer(this, [this, &magasin = m_magasin, &acces = m_acces, projet = m_projet,
                              identite = *m_identite, numero, jeton, cible = suivie]() mutable {
        auto premier = std::make_shared<PremierResultat>(
            lirePremier(magasin, acces, projet, identite, numero, std::move(cible)));
        return [this, numero, jeton, premier] { recevoirPremier(numero, jeton, premier); };
    });
}

ConnexionEcoute::PremierResultat ConnexionEcoute::lirePremier(MagasinDocuments& magasin,
                                                              ControleAccesRegles& acces,
                                                              const QString& projet,
                                                              const Identite& identite,
                                                              qint64 numero,
                                                              CibleEcoute cible)
{
    PremierResultat p;
    try {
        // Opened before anything is read and kept to the end of the block, so that the result, the
        // rights and the commit number all belong to one state of the store.
        const MagasinDocuments::Lecture lecture(magasin);
        p.numeroValidation = lecture.numeroValidation();
        const Horodatage date = magasin.maintenant();
        const QList<ChangementEcoute> changements = cible.initialiser(magasin, projet);
        if (!cibleLisible(magasin, acces, projet, identite, cible)) {
            p.statut = QStringLiteral("PERMISSION_DENIED");
            p.message = QStringLiteral("Missing or insufficient permissions.");
            return p;
        }
        p.messages = messagesChangements(projet, numero, cible, changements, date);
        // Set last: if building the messages throws, the target stays unset and envoyerPremier
        // reports the error instead of a partial result.
        p.cible = std::move(cible);
    } catch (const ErreurBackend& e) {
        // Failures become a status and a text, to be told from the connection's own thread.
        p.statut = nomStatut(e.statut());
        p.message = e.message();
    } catch (const std::exception& e) {
        qCWarning(lcEcoute) << "cible" << numero << ":" << e.what();
        p.statut = QStringLiteral("INTERNAL");
        p.message = QStringLiteral("Erreur interne.");
    }
    return p;
}

void ConnexionEcoute::recevoirPremier(qint64 numero, quint64 jeton, std::shared_ptr<PremierResultat> premier)
{
    const auto attente = m_enAttente.find(numero);
    // The token matters when a number is reused: if target 5 is removed and added again during its
    // read, the first result carries the older token and is dropped.
    if (attente == m_enAttente.end() || attente->second.jeton != jeton)
        return; // removed meanwhile
    attente->second.lu = std::move(premier);
    // The map is sorted by target number, so the oldest addition is found by its token. If tokens
    // 1 and 2 are pending and 2 is read first, the loop stops at 1; when 1 arrives, both are sent,
    // 1 before 2.
    while (!m_enAttente.empty()) {
        const auto premiere =
            std::min_element(m_enAttente.begin(), m_enAttente.end(),
                             [](const auto& a, const auto& b) { return a.second.jeton < b.second.jeton; });
        if (!premiere->second.lu)
            return;
        // All that is needed is moved out and the entry erased before sending, because
        // envoyerPremier may call retirer, which erases from the same map. From then on publier
        // handles the target directly.
        const qint64 n = premiere->first;
        const std::shared_ptr<PremierResultat> lu = std::move(premiere->second.lu);
        const QList<ResultatSuivi> suivis = std::move(premiere->second.suivis);
        m_enAttente.erase(premiere);
        envoyerPremier(n, *lu, suivis);
    }
}

void ConnexionEcoute::envoyerPremier(qint64 numero,
                                     const PremierResultat& premier,
                                     const QList<ResultatSuivi>& suivis)
{
    if (!premier.cible) {
        erreurCible(numero, premier.statut, premier.message);
        return;
    }
    // A pending entry goes away with its target in retirer and oublierCibles, so at() finds it
    // here.
    CibleEcoute& cible = m_cibles.at(numero);
    // The copy initialised on the pool replaces the one ajouter stored, so that the comparisons
    // below start from what the snapshot messages show.
    cible = *premier.cible;
    for (const QByteArray& m : premier.messages)
        ecrire(m);
    for (const ResultatSuivi& s : suivis) {
        // With a snapshot at commit 12 and commits 12, 13 and 14 set aside, 12 is skipped, then 13
        // and 14 are compared in that order.
        if (s.numero <= premier.numeroValidation)
            continue; // in the snapshot
        const QList<ChangementEcoute> changements = cible.comparer(s.documents, s.date);
        if (!changements.isEmpty())
            envoyer(numero, cible, changements, s.date);
        // Looked up by number because envoyer may have removed the target, which leaves the
        // reference "cible" dangling.
        if (!m_cibles.count(numero))
            return; // refused since
    }
}

void ConnexionEcoute::envoyer(qint64 numero,
                              CibleEcoute& cible,
                              const QList<ChangementEcoute>& changements,
                              const Horodatage& date)
{
    // The rights are judged on the store as it is now, not as of "date", so a target loses access
    // at the first change sent after the rules stop allowing it.
    if (!cibleLisible(m_magasin, m_acces, m_projet, *m_identite, cible)) {
        erreurCible(numero, QStringLiteral("PERMISSION_DENIED"),
                    QStringLiteral("Missing or insufficient permissions."));
        return;
    }
    for (const QByteArray& m : messagesChangements(m_projet, numero, cible, changements, date))
        ecrire(m);
}

void ConnexionEcoute::publier(const ValidationPubliee& validation)
{
    if (!m_identite || m_fermee)
        return;
    // The numbers are copied out of the index because sending can remove targets, and with them
    // index entries, during the loop below.
    std::set<qint64> numeros;
    QSet<QString> collections;
    for (const Modification& m : validation.modifications) {
        const QString collection = collectionDe(m.chemin);
        // A commit that writes many documents of one collection looks its targets up once.
        if (collections.contains(collection))
            continue;
        collections.insert(collection);
        const auto index = m_ciblesParCollection.constFind(collection);
        if (index != m_ciblesParCollection.constEnd())
            numeros.insert(index->begin(), index->end());
    }
    for (const qint64 numero : numeros) {
        const auto it = m_cibles.find(numero);
        if (it == m_cibles.end())
            continue;
        try {
            // The result is read now, since the next commit would alter it, and kept until the
            // snapshot is sent. A commit that does not touch the target leaves nothing to keep.
            if (const auto attente = m_enAttente.find(numero); attente != m_enAttente.end()) {
                if (it->second.touchee(validation))
                    attente->second.suivis.append(
                        {validation.numero, validation.date, it->second.resultat(m_magasin, m_projet)});
                continue;
            }
            const QList<ChangementEcoute> changements = it->second.actualiser(m_magasin, validation);
            if (!changements.isEmpty())
                envoyer(numero, it->second, changements, validation.date);
        } catch (const std::exception& e) {
            // Caught inside the loop so that one failing target is removed alone and the others
            // still receive the commit.
            qCWarning(lcEcoute) << "cible" << numero << ":" << e.what();
            erreurCible(numero, QStringLiteral("INTERNAL"), QStringLiteral("Erreur interne."));
        }
    }
}

// Complements the expiration timer, which knows the token's end but cannot learn that an account
// was disabled or its tokens revoked.
void ConnexionEcoute::verifierCompte()
{
    if (!m_identite || m_fermee)
        return;
    try {
        // Expired from the exact millisecond: an expiration of 1000 closes once the clock reads
        // 1000000.
        if (m_identite->expiration * 1000 <= m_comptes.maintenantMs())
            fermer(QStringLiteral("Jeton d'identité expiré."));
        else if (!m_comptes.estValide(m_identite->uid, m_identite->emission))
            fermer(QStringLiteral("Compte désactivé ou jeton révoqué."));
    } catch (const std::exception& e) {
        qCWarning(lcEcoute) << "vérification du compte :" << e.what();
    }
}
