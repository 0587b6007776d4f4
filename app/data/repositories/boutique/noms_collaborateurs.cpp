/*
 * Collects the names to show for a shop's owner and employees, keyed by uid. The owner is read
 * first, then the employees, into one result that is returned even after a failure, so callers
 * must look at echec to know whether the names are complete.
 */
#include "app/data/repositories/boutique/noms_collaborateurs.h"

#include "platform/cloud/base_documents.h"

namespace
{

QString texteOu(const Valeur& v, const QString& defaut)
{
    return v.estTexte() && !v.versTexte().isEmpty() ? v.versTexte() : defaut;
}

} // namespace

QCoro::Task<NomsCollaborateurs> lireNomsCollaborateurs(BaseDocuments& documents, QString boutiqueId)
{
    NomsCollaborateurs resultat;
    try {
        const RefDocument refBoutique =
            documents.collection(QStringLiteral("boutiques")).document(boutiqueId);
        const InstantaneDocument boutique = co_await documents.lire(refBoutique);
        const Valeur proprietaire = boutique.champ(QStringLiteral("proprietaire_uid"));
        if (proprietaire.estTexte() && !proprietaire.versTexte().isEmpty()) {
            const QString uid = proprietaire.versTexte();
            // The default is set before the read, so it stands if the read throws or the name is
            // empty.
            QString nom = QStringLiteral("Propriétaire");
            // This inner guard keeps a failed owner read from stopping the employee read; it is
            // not reported in echec.
            try {
                const RefDocument refUtilisateur =
                    documents.collection(QStringLiteral("utilisateurs")).document(uid);
                const InstantaneDocument utilisateur = co_await documents.lire(refUtilisateur);
                nom = texteOu(utilisateur.champ(QStringLiteral("nom")), nom);
            } catch (...) {
            }
            resultat.noms.insert(uid, nom);
        }
        const RequeteCloud employes(refBoutique.collection(QStringLiteral("employes")));
        const InstantaneRequete lus = co_await documents.lire(employes);
        // Inserting replaces an existing key: an owner who also has an employee document ends up
        // with the name from that document.
        for (const InstantaneDocument& e : lus.documents)
            resultat.noms.insert(e.id(), texteOu(e.champ(QStringLiteral("nom")), e.id()));
    } catch (...) {
        resultat.echec = std::current_exception();
    }
    co_return resultat;
}
