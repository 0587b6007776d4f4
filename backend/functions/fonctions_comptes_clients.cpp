/*
 * Turns a phone number into the e-mail its client account signs in with, for callers who have no
 * session yet. A call normalises the number, is counted against the number's and the address's
 * sliding windows, then looks up one comptes_clients document and the account behind it. The
 * counters sit in one Compteurs object that the registered lambda shares between calls, so they
 * last as long as the registration and start empty with a new process.
 */
#include "backend/functions/fonctions_comptes_clients.h"

#include <memory>
#include <mutex>

#include <QHash>
#include <QList>

#include "backend/auth/compte.h"
#include "backend/auth/service_comptes.h"
#include "backend/functions/arguments_fonction.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/erreur_fonction.h"
#include "backend/functions/registre_fonctions.h"
#include "platform/reference/telephone_normalise.h"

namespace
{

constexpr int limiteParNumero = 5;
constexpr qint64 fenetreNumeroMs = 15 * 60 * 1000;
constexpr int limiteParAdresse = 30;
constexpr qint64 fenetreAdresseMs = 60 * 60 * 1000;

// The calls counted per key over a sliding window, in memory.
class Compteurs final
{
public:
    // Counts the call; false when the window already holds the limit.
    bool compter(const QString& cle, int limite, qint64 fenetreMs, qint64 maintenantMs)
    {
        // The lock covers pruning, testing and appending together, so two simultaneous calls
        // cannot both take the last free place.
        const std::lock_guard<std::mutex> verrou(m_verrou);
        QList<qint64>& appels = m_appels[cle];
        // A call exactly one window old no longer counts: with the 15-minute window, a call at 0
        // ms is dropped at 900000 ms.
        appels.removeIf([&](qint64 t) { return t <= maintenantMs - fenetreMs; });
        // A refused call is not recorded, so retrying while blocked does not lengthen the wait.
        if (appels.size() >= limite)
            return false;
        appels.append(maintenantMs);
        return true;
    }

private:
    std::mutex m_verrou;
    QHash<QString, QList<qint64>> m_appels;
};

// Whether the number and the address may call again; both are counted.
void limiter(Compteurs& compteurs, const QString& numero, const QString& adresse, qint64 maintenantMs)
{
    // Both counts are taken before either result is tested, because a short-circuit would leave
    // the address uncounted whenever the number is blocked. The prefixes keep the two kinds of key
    // apart in one table, and an empty address is not limited.
    const bool numeroLibre =
        compteurs.compter(QStringLiteral("tel:") + numero, limiteParNumero, fenetreNumeroMs, maintenantMs);
    const bool adresseLibre =
        adresse.isEmpty() ||
        compteurs.compter(QStringLiteral("ip:") + adresse, limiteParAdresse, fenetreAdresseMs, maintenantMs);
    if (!numeroLibre || !adresseLibre)
        throw ErreurFonction(CodeStatut::RessourceEpuisee,
                             QStringLiteral("Trop de tentatives. Réessayez plus tard."));
}

// {email}: the e-mail of the password credential of the account whose comptes_clients.telephone is the
// normalised number. A found and a missing number take the same steps.
Valeur resoudreEmailPourTelephone(Compteurs& compteurs, ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString normalise =
        normaliserTelephone(arguments.texte(QStringLiteral("telephone"))).value_or(QString());
    limiter(compteurs, normalise, contexte.adresse(), contexte.maintenant().millisecondes());

    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("comptes_clients");
    Filtre filtre;
    filtre.champ = CheminChamp{{QStringLiteral("telephone")}, QStringLiteral("telephone")};
    filtre.valeur = Valeur(normalise);
    requete.filtre = filtre;
    requete.limite = 1;
    const ResultatRequete resultat = contexte.executer(requete);
    // The account's uid is the last segment of the document path: "comptes_clients/u1" gives "u1".
    const QString uid = normalise.isEmpty() || resultat.documents.isEmpty()
                            ? QString()
                            : resultat.documents.front().chemin.section(QLatin1Char('/'), -1);
    // The lookup runs even with an empty uid, which keeps the steps equal for known and unknown
    // numbers; the refusal below is also the same for each cause.
    const std::optional<Compte> compte = contexte.comptes().compte(uid);
    if (uid.isEmpty() || !compte || !compte->aMotDePasse || compte->email.isEmpty())
        throw ErreurFonction(CodeStatut::Introuvable, QStringLiteral("Aucun compte client pour ce numéro."));
    return Carte{{QStringLiteral("email"), Valeur(compte->email)}};
}

} // namespace

void enregistrerFonctionsComptesClients(RegistreFonctions& registre)
{
    auto compteurs = std::make_shared<Compteurs>();
    registre.enregistrer(
        QStringLiteral("resoudreEmailPourTelephone"),
        [compteurs](ContexteFonction& contexte, const Valeur& donnees) {
            return resoudreEmailPourTelephone(*compteurs, contexte, donnees);
        },
        RegistreFonctions::Acces::Public);
}
