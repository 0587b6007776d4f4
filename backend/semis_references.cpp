/*
 * Seeds the reference collections by attempts, each with a fresh Semis that holds its own store
 * transaction. Reads go through that transaction, creations pile up in memory, and none is sent to
 * the store until valider commits them together. preparer decides what to queue, and
 * semerReferencesSiVides starts over when the commit is aborted. An attempt has to end in valider
 * or annuler, because Semis has no destructor that closes its transaction.
 */
#include "backend/semis_references.h"

#include <QSet>

#include "backend/store/magasin_documents.h"
#include "platform/reference/devises_depart.h"
#include "platform/reference/pays_depart.h"
#include "platform/reference/secteurs_depart.h"
#include "platform/values/identifiant.h"

namespace
{

const QString devises = QStringLiteral("devises");
const QString secteurs = QStringLiteral("secteurs_activite");
const QString pays = QStringLiteral("pays");
// Losing to a concurrent seeding leaves nothing to write: a second attempt suffices, the others are a margin.
constexpr int essaisSemis = 5;

class Semis final
{
public:
    Semis(MagasinDocuments& magasin, const QString& projet)
        : m_magasin(magasin)
        , m_projet(projet)
        , m_transaction(magasin.commencerTransaction(projet, false))
    {
    }

    // The documents of the collection; with limite, at most that many.
    QList<DocumentStocke> lire(const QString& collection, std::optional<qint64> limite = std::nullopt)
    {
        RequeteStructuree requete;
        requete.collectionId = collection;
        requete.limite = limite;
        return m_magasin.executer(m_projet, requete, m_transaction).documents;
    }

    bool estVide(const QString& collection) { return lire(collection, 1).isEmpty(); }

    void ajouter(const QString& chemin, Carte champs)
    {
        champs.inserer(QStringLiteral("appareil_id"), QStringLiteral("appareil-inconnu"));
        champs.inserer(QStringLiteral("auteur_id"), QStringLiteral("talvo-serveur"));
        Ecriture e;
        e.chemin = chemin;
        e.champs = std::move(champs);
        const CheminChamp date{{QStringLiteral("modif_timestamp")}, QStringLiteral("modif_timestamp")};
        e.transformations.append({date, Transformation::Genre::HeureServeur, {}, {}});
        // The creation requires a free path, so a seed does not replace a document already there.
        e.precondition.genre = Precondition::Genre::NExistePas;
        m_ecritures.append(std::move(e));
    }

    int valider()
    {
        // With nothing queued the transaction still has to be closed; a retry ends here with 0
        // once another server has seeded everything.
        if (m_ecritures.isEmpty()) {
            m_magasin.annulerTransaction(m_projet, m_transaction);
            return 0;
        }
        m_magasin.valider(m_projet, m_ecritures, m_transaction);
        return static_cast<int>(m_ecritures.size());
    }

    void annuler() { m_magasin.annulerTransaction(m_projet, m_transaction); }

private:
    MagasinDocuments& m_magasin;
    QString m_projet;
    QByteArray m_transaction;
    QList<Ecriture> m_ecritures;
};

// Reads the collections and prepares the writes of those that are empty.
void preparer(Semis& semis)
{
    // Filled whether the currencies are being queued or are already stored, since the countries
    // below need the codes in both cases; devises therefore comes first.
    QSet<QString> codesDevises;
    if (semis.estVide(devises)) {
        for (const Carte& devise : documentsDevisesDepart()) {
            const QString code = devise.valeur(QStringLiteral("code")).versTexte();
            codesDevises.insert(code);
            semis.ajouter(devises + QLatin1Char('/') + code, devise);
        }
    } else {
        // The id is the last segment of the path: devises/EUR gives EUR.
        for (const DocumentStocke& d : semis.lire(devises))
            codesDevises.insert(d.chemin.section(QLatin1Char('/'), -1));
    }
    // Generated ids differ at each attempt, so the precondition of ajouter would not stop a second
    // list; that rests on the empty reading made in the transaction.
    if (semis.estVide(secteurs))
        for (const Carte& secteur : documentsSecteursDepart())
            semis.ajouter(secteurs + QLatin1Char('/') + genererIdDocument(), secteur);
    if (semis.estVide(pays))
        for (const auto& [code, champs] : documentsPaysDepart({}, codesDevises))
            semis.ajouter(pays + QLatin1Char('/') + code, champs);
}

} // namespace

int semerReferencesSiVides(MagasinDocuments& magasin, const QString& projet)
{
    // Servers started together on one database seed at once: the one whose transaction loses reads
    // again, and finds the collections seeded.
    for (int essai = 1;; ++essai) {
        Semis semis(magasin, projet);
        try {
            preparer(semis);
        } catch (...) {
            // A failure while reading closes the transaction and is not retried, whatever its
            // status.
            semis.annuler();
            throw;
        }
        try {
            return semis.valider();
        } catch (const ErreurBackend& e) {
            // With essaisSemis at 5, aborted commits 1 to 4 loop and the fifth is rethrown;
            // another status leaves at once.
            if (e.statut() != CodeStatut::Abandonne || essai == essaisSemis)
                throw;
        }
    }
}
