/*
 * Shows an audience selection as chips and reports what the user asks for. An empty selection
 * stands for everyone, so "Tous" is checked exactly when the list is empty. A click computes a new
 * list and passes it to the callback without storing it; m_selection changes only in afficher,
 * which the owner calls to accept the change.
 */
#include "app/presentation/widgets/informations/selecteur_public_cible.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/utils/forfaits/public_cible_utils.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"

// rappel must hold a callable, since a click calls it without a check. It must not delete this
// widget during the call, because the handlers use the widget again afterwards.
SelecteurPublicCible::SelecteurPublicCible(QStringList selection,
                                           std::function<void(QStringList)> rappel,
                                           QWidget* parent)
    : QWidget(parent)
    , m_rappel(std::move(rappel))
{
    setObjectName(QStringLiteral("selecteurPublicCible"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    auto* titre = new QLabel(QStringLiteral("Public concerné"), this);
    appliquerStyleTexte(titre, AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold));
    colonne->addWidget(titre);
    auto* explication = new QLabel(
        QStringLiteral("Tous, ou une sélection de statuts. Aucune hérédité : cochez chaque statut concerné."),
        this);
    explication->setWordWrap(true);
    appliquerStyleTexte(explication, AppTextStyles::texteLeger());
    colonne->addWidget(explication);
    auto* puces = new QWidget(this);
    auto* flux = new DispositionFlux(puces);
    m_tous = new PuceChoix(QStringLiteral("Tous"), QStringLiteral("puce_public_tous"), puces);
    connect(m_tous, &QPushButton::clicked, this, [this] {
        m_rappel({});
        // If the owner called afficher during the callback, this shows the new selection again; if
        // not, it undoes the check mark that the click itself changed.
        afficher(m_selection);
    });
    flux->addWidget(m_tous);
    for (const auto& [cle, libelle] : publicCible::cles()) {
        auto* puce = new PuceChoix(libelle, QStringLiteral("puce_public_") + cle, puces);
        // The slot needs its own copy of the key, which outlives this turn of the loop.
        const QString k = cle;
        connect(puce, &QPushButton::clicked, this, [this, k] { basculer(k); });
        flux->addWidget(puce);
        m_puces.insert(cle, puce);
    }
    colonne->addWidget(puces);
    auto* avertissement =
        new QLabel(QStringLiteral("Le ciblage masque l'élément aux autres publics mais ne le protège pas. "
                                  "Ne publiez aucune information confidentielle ici."),
                   this);
    avertissement->setObjectName(QStringLiteral("avertissementPublicCible"));
    avertissement->setWordWrap(true);
    appliquerStyleTexte(avertissement, AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
    colonne->addWidget(avertissement);
    // Comes last because it needs m_tous and all the chips in m_puces.
    afficher(selection);
}

void SelecteurPublicCible::afficher(const QStringList& selection)
{
    m_selection = selection;
    m_tous->setChecked(selection.isEmpty());
    for (auto it = m_puces.cbegin(); it != m_puces.cend(); ++it)
        it.value()->setChecked(selection.contains(it.key()));
}

void SelecteurPublicCible::basculer(const QString& cle)
{
    // Works on a copy so that m_selection still holds the accepted state. With {a, b}, a click on
    // b proposes {a}; a click on a then proposes an empty list, which means "Tous".
    QStringList nouvelle = m_selection;
    if (nouvelle.contains(cle))
        nouvelle.removeAll(cle);
    else
        nouvelle.append(cle);
    m_rappel(nouvelle);
    afficher(m_selection);
}
