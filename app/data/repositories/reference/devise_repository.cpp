/*
 * Manages the currency referential and the link from a shop to its currency. A currency's code is
 * also its document id, so the methods that address a currency go through one helper that checks
 * the code. Shops store just the code; resolving it takes two reads, the shop and then the
 * currency, and falls back to the default currency when the link leads nowhere. The free function
 * at the end gives callers the number of decimals without their handling a repository.
 */
#include "app/data/repositories/reference/devise_repository.h"

#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/reference/devises_depart.h"
#include "platform/values/erreur.h"

namespace
{

const QString devises = QStringLiteral("devises");

// A code is a document id: one path segment.
bool estCodeDocument(const QString& code)
{
    // "EUR" passes; "" and "A/B" do not, the latter because its slash would point to a deeper
    // path.
    return !code.isEmpty() && !code.contains(QLatin1Char('/'));
}

RefDocument documentDevise(const BaseDocuments& documents, const QString& code)
{
    // Inside the coroutines this exception reaches the caller when the task is awaited, before any
    // write is sent.
    if (!estCodeDocument(code))
        throw ErreurValeur(QStringLiteral("Code de devise invalide : « %1 ».").arg(code));
    return documents.collection(devises).document(code);
}

Carte champsDevise(const QString& auteurUid,
                   const QString& code,
                   int decimales,
                   const QString& nom,
                   const QString& positionSymbole,
                   const QString& separateurMilliers,
                   const QString& statut,
                   const QString& symbole)
{
    // The status text becomes a flag: "actif" gives true and any other text gives false. The
    // members are filled by position, in a different order from this function's parameters, so
    // check both when adding one.
    const AppDevise devise{
        code, nom, symbole, positionSymbole, decimales, separateurMilliers, statut == QLatin1String("actif")};
    Carte champs = devise.versMap();
    ajouterChampsAudit(champs, auteurUid);
    return champs;
}

} // namespace

DeviseRepository::DeviseRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppDevise>> DeviseRepository::ecouterDevises() const
{
    const RequeteCloud requete(m_documents.collection(devises));
    // The list is rebuilt from each snapshot in the backend's order; a conversion error is not
    // caught here.
    return convertirFlux(m_documents.ecouter(requete), [](const InstantaneRequete& instantane) {
        QList<AppDevise> liste;
        for (const InstantaneDocument& document : instantane.documents)
            liste.append(AppDevise::depuisFirestore(document.id(), document.donnees()));
        return liste;
    });
}

QCoro::Task<> DeviseRepository::creerDevise(QString auteurUid,
                                            QString code,
                                            int decimales,
                                            QString nom,
                                            QString positionSymbole,
                                            QString separateurMilliers,
                                            QString statut,
                                            QString symbole)
{
    const RefDocument document = documentDevise(m_documents, code);
    Carte champs =
        champsDevise(auteurUid, code, decimales, nom, positionSymbole, separateurMilliers, statut, symbole);
    // The target is the document named by the code itself, so the code, not a generated id,
    // identifies the currency.
    co_await m_documents.definir(document, std::move(champs));
}

QCoro::Task<> DeviseRepository::modifierDevise(QString auteurUid,
                                               QString code,
                                               int decimales,
                                               QString nom,
                                               QString positionSymbole,
                                               QString separateurMilliers,
                                               QString statut,
                                               QString symbole)
{
    const RefDocument document = documentDevise(m_documents, code);
    Carte champs =
        champsDevise(auteurUid, code, decimales, nom, positionSymbole, separateurMilliers, statut, symbole);
    // Unlike the definir of creerDevise, this update needs an existing document. The code selects
    // it, so a currency cannot be renamed to another code this way.
    co_await m_documents.mettreAJour(document, std::move(champs));
}

QCoro::Task<> DeviseRepository::preRemplirDevisesDepart(QString auteurUid)
{
    // One document is enough to tell that the collection is not empty, and a single existing
    // currency stops the filling, so currencies already edited are left untouched.
    const RequeteCloud requete = RequeteCloud(m_documents.collection(devises)).limiter(1);
    const InstantaneRequete existantes = co_await m_documents.lire(requete);
    if (!existantes.documents.empty())
        co_return;

    // The batch writes all the starting currencies or none. A partial set would make the check
    // above skip the rest at the next call.
    LotEcritures lot = m_documents.lot();
    // Each document is a copy, so the audit fields can be added to it before it is moved into the
    // batch; the code must be read before that move.
    for (Carte document : documentsDevisesDepart()) {
        const QString code = document.valeur(QStringLiteral("code")).versTexte();
        ajouterChampsAudit(document, auteurUid);
        lot.definir(documentDevise(m_documents, code), std::move(document));
    }
    co_await lot.valider();
}

// Gives the default currency when the shop is missing, when its code is absent or unusable, or
// when no currency has that code. A failed read is not covered by this and is raised.
QCoro::Task<AppDevise> DeviseRepository::resoudreDeviseBoutique(QString boutiqueId)
{
    const RefDocument boutique = m_documents.collection(QStringLiteral("boutiques")).document(boutiqueId);
    const InstantaneDocument lue = co_await m_documents.lire(boutique);
    const Valeur code = lue.champ(QStringLiteral("devise_code"));
    // The code is tested here first because documentDevise throws on a bad one; a stored "" or
    // "A/B" thus leads to the default instead of an error.
    if (lue.existe() && code.estTexte() && estCodeDocument(code.versTexte())) {
        const InstantaneDocument devise =
            co_await m_documents.lire(documentDevise(m_documents, code.versTexte()));
        // The currency's active flag is not consulted, so a shop keeps its currency after it is
        // made inactive.
        if (devise.existe())
            co_return AppDevise::depuisFirestore(devise.id(), devise.donnees());
    }
    co_return deviseParDefaut();
}

// Updates devise_code and the audit fields on the shop's document and leaves its other fields
// alone.
QCoro::Task<> DeviseRepository::definirDeviseBoutique(QString auteurUid, QString boutiqueId, QString code)
{
    const RefDocument boutique = m_documents.collection(QStringLiteral("boutiques")).document(boutiqueId);
    Carte champs;
    champs.inserer(QStringLiteral("devise_code"), code);
    ajouterChampsAudit(champs, auteurUid);
    co_await m_documents.mettreAJour(boutique, std::move(champs));
}

QCoro::Task<int> decimalesDeviseBoutique(BaseDocuments& documents, QString boutiqueId)
{
    // The repository lives in this coroutine's frame, so it outlasts the awaited resolution that
    // uses it. A shop with no usable currency yields the default currency's decimals.
    DeviseRepository devises(documents);
    QCoro::Task<AppDevise> resolution = devises.resoudreDeviseBoutique(boutiqueId);
    co_return (co_await std::move(resolution)).decimales;
}
