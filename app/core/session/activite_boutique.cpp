/*
 * Reads the shop document, computes the new activity markers from its stored list of recent days,
 * and writes them back.
 */
#include "app/core/session/activite_boutique.h"

#include <QDate>

#include "app/core/utils/shell/marqueurs_activite.h"
#include "platform/cloud/base_documents.h"

QCoro::Task<> enregistrerActiviteBoutique(BaseDocuments& base, QString boutiqueId, QDate aujourdhui)
{
    try {
        const RefDocument boutique = base.collection(QStringLiteral("boutiques")).document(boutiqueId);
        const InstantaneDocument lu = co_await base.lire(boutique);
        if (!lu.existe())
            co_return;
        // Needs the stored list, which is why a read comes before the update; both sit in one try
        // so that neither failure gets out.
        Carte miseAJour =
            miseAJourActiviteBoutique(lu.champ(QStringLiteral("jours_actifs_recents")), aujourdhui);
        co_await base.mettreAJour(boutique, std::move(miseAJour));
    } catch (...) {
    }
}
