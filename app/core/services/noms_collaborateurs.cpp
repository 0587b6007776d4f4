/*
 * Turns a list of uids into names with one server call and keeps just the text entries of the
 * answer, so a caller has to treat the result as partial.
 */
#include "app/core/services/noms_collaborateurs.h"

#include "app/core/services/appel_fonction_serveur.h"

QCoro::Task<QHash<QString, QString>> resoudreNomsCollaborateurs(QString boutiqueId, QStringList uids)
{
    QHash<QString, QString> noms;
    if (uids.isEmpty())
        co_return noms;
    Liste liste;
    for (const QString& uid : uids)
        liste.push_back(Valeur(uid));
    try {
        QCoro::Task<Carte> appel =
            AppelFonctionServeur::appeler(QStringLiteral("resoudreNomsCollaborateurs"),
                                          Carte{{QStringLiteral("boutiqueId"), boutiqueId},
                                                {QStringLiteral("uids"), Valeur(std::move(liste))}});
        const Carte reponse = co_await std::move(appel);
        const Valeur recus = reponse.valeur(QStringLiteral("noms"));
        // An answer without a map leaves the result empty, and an entry whose name is not text is
        // skipped without losing the others.
        if (recus.estCarte())
            for (const auto& [uid, nom] : recus.carte())
                if (nom.estTexte())
                    noms.insert(uid, nom.versTexte());
    } catch (...) {
        // The names are only shown: the caller names the collaborators without one.
    }
    co_return noms;
}
