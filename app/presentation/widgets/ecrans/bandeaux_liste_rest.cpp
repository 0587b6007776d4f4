/*
 * Shows a list's error and its limit line in a band that hides itself when both are absent. The
 * base class owns the two labels and the display rule. Each derived class only listens to its own
 * kind of list state and turns it into the two optional texts that afficher() takes.
 */
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"

namespace
{
QString ligneLimite(int limite)
{
    return QStringLiteral("Affichage limité aux %1 plus récents").arg(limite);
}
} // namespace

BandeauListeBase::BandeauListeBase(QWidget* parent)
    : QWidget(parent)
    , m_erreur(new QLabel(this))
    , m_limite(new QLabel(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("BandeauListeBase, BandeauListePaginee, BandeauListeRest { background: #F3F4F6; }"));
    m_erreur->setObjectName(QStringLiteral("erreurListe"));
    m_limite->setObjectName(QStringLiteral("limiteListe"));
    m_erreur->setWordWrap(true);
    appliquerStyleTexte(m_erreur, AppTextStyles::texteLeger().avecCouleur(QColor(0xDC, 0x26, 0x26)));
    appliquerStyleTexte(m_limite, AppTextStyles::texteLeger());
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 8, 16, 8);
    colonne->addWidget(m_erreur);
    colonne->addWidget(m_limite);
    // The Maximum vertical policy keeps the band from growing past its size hint, which leaves
    // spare height to its neighbours.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Starts with nothing to show, so the band is hidden until a state says otherwise.
    afficher(std::nullopt, std::nullopt);
}

void BandeauListeBase::afficher(const std::optional<QString>& erreur, const std::optional<QString>& limite)
{
    // Visibility follows the presence of a value, not its content: an error holding an empty
    // string still shows its line.
    m_erreur->setText(erreur.value_or(QString()));
    m_erreur->setVisible(erreur.has_value());
    m_limite->setText(limite.value_or(QString()));
    m_limite->setVisible(limite.has_value());
    setVisible(erreur || limite);
}

BandeauListePaginee::BandeauListePaginee(const Flux<EtatListePaginee>& etat, QWidget* parent)
    : BandeauListeBase(parent)
{
    setObjectName(QStringLiteral("bandeauListePaginee"));
    m_abonnement = etat.ecouter([this](const EtatListePaginee& e) {
        afficher(e.erreur, e.plafondAtteint ? std::optional(ligneLimite(e.plafond)) : std::nullopt);
    });
}

BandeauListeRest::BandeauListeRest(const Flux<EtatListeRest>& etat, QWidget* parent)
    : BandeauListeBase(parent)
{
    setObjectName(QStringLiteral("bandeauListeRest"));
    m_abonnement = etat.ecouter([this](const EtatListeRest& e) {
        // With limite 50 and limiteAtteinte true the line reads "Affichage limité aux 50 plus
        // récents"; otherwise nullopt hides it.
        afficher(e.erreur, e.limiteAtteinte ? std::optional(ligneLimite(e.limite)) : std::nullopt);
    });
}
