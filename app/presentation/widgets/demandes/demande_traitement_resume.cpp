/*
 * Shows how far each basket line has been processed, and asks for confirmation when something is
 * left. The widget builds its rows once from the list it is given and keeps no copy; the question
 * is a separate coroutine that does not use the widget.
 */
#include "app/presentation/widgets/demandes/demande_traitement_resume.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "app/core/utils/demandes/demande_avancement.h"
#include "app/presentation/theme/app_text_styles.h"
#include "platform/ui/dialogues.h"

namespace
{

// horsApplication leaves the switch for the information icon below, which also serves a value
// outside the enumerators.
QStyle::StandardPixmap icone(StatutLigneDemande statut)
{
    switch (statut) {
    case StatutLigneDemande::fait:
        return QStyle::SP_DialogApplyButton;
    case StatutLigneDemande::partiel:
        return QStyle::SP_BrowserReload;
    case StatutLigneDemande::nonTraitee:
        return QStyle::SP_DialogNoButton;
    case StatutLigneDemande::indisponible:
        return QStyle::SP_MessageBoxCritical;
    case StatutLigneDemande::horsApplication:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

DemandeTraitementParLigne::DemandeTraitementParLigne(const QList<LigneAvancement>& lignes, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("traitementParLigne"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    // Rows follow the order of the list; an empty list leaves the frame without rows.
    for (const LigneAvancement& l : lignes) {
        auto* ligne = new QHBoxLayout;
        auto* symbole = new QLabel(this);
        symbole->setPixmap(style()->standardIcon(icone(l.statut)).pixmap(16, 16));
        // Top alignment keeps the icon beside the first line when the text wraps.
        ligne->addWidget(symbole, 0, Qt::AlignTop);
        auto* texte = new QLabel(texteLigne(l), this);
        texte->setObjectName(QStringLiteral("ligneTraitement"));
        texte->setWordWrap(true);
        appliquerStyleTexte(texte, AppTextStyles::texteCourant());
        ligne->addWidget(texte, 1);
        colonne->addLayout(ligne);
    }
}

// Static, so the wording can be had without building the widget. If texteQuantite() gives "2", a
// line named "Savon" reads "Savon ×2 — " followed by its progress text.
QString DemandeTraitementParLigne::texteLigne(const LigneAvancement& ligne)
{
    return ligne.nom + QStringLiteral(" ×") + texteQuantite(ligne.quantite) + QStringLiteral(" — ") +
           ligne.texte;
}

// restes is taken by value, so the coroutine owns its list whatever the caller does with its own.
// An empty list does not skip the question; it is asked with an empty message.
QCoro::Task<bool> confirmerRestesDemande(QWidget* parent, QStringList restes)
{
    QStringList puces;
    for (const QString& reste : restes)
        puces << QStringLiteral("• ") + reste;
    OptionsConfirmation options{.titre = QStringLiteral("Il reste des choses à traiter"),
                                .message = puces.join(QLatin1Char('\n')),
                                .libelleConfirmer = QStringLiteral("Terminer quand même"),
                                .libelleAnnuler = QStringLiteral("Revenir")};
    // Suspends until the user has answered; the caller must await the task before acting on the
    // request.
    const bool terminer = co_await demanderConfirmation(parent, std::move(options));
    co_return terminer;
}
