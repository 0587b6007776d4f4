/*
 * Keeps a label in step with a list's state: the stream decides whether it shows, the screen
 * supplies the row count, and either change redraws it through afficher.
 */
#include "app/presentation/widgets/ecrans/message_recherche_limitee.h"

#include "app/presentation/theme/app_text_styles.h"

MessageRechercheLimitee::MessageRechercheLimitee(const Flux<EtatListePaginee>& etat,
                                                 int lignesAffichees,
                                                 QWidget* parent)
    : QLabel(parent)
    , m_lignesAffichees(lignesAffichees)
{
    setObjectName(QStringLiteral("messageRechercheLimitee"));
    setWordWrap(true);
    appliquerStyleTexte(this, AppTextStyles::texteLeger());
    m_abonnement = etat.ecouter([this](const EtatListePaginee& e) {
        // Either way rows may be missing from a local search: more can still be loaded, or the cap
        // stopped the loading.
        m_incomplete = e.peutVoirPlus || e.plafondAtteint;
        afficher();
    });
}

void MessageRechercheLimitee::definirLignesAffichees(int lignesAffichees)
{
    m_lignesAffichees = lignesAffichees;
    afficher();
}

void MessageRechercheLimitee::afficher()
{
    setText(m_incomplete ? QStringLiteral("Recherche limitée aux %1 lignes affichées").arg(m_lignesAffichees)
                         : QString());
    setVisible(m_incomplete);
}
