/*
 * Lays out a request's processing as a row of chips, once, in the constructor. The constructor
 * derives a state for each step from the progress figures, puce() builds the chip, and apparence()
 * gives it the word, icon and colour of that state. None of the figures are kept, so new progress
 * needs a new widget.
 */
#include "app/presentation/widgets/demandes/demande_progression_traitement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "app/core/utils/demandes/demande_avancement.h"
#include "app/presentation/theme/app_text_styles.h"

namespace
{

// The constructor gives avenir to the closing step only; the other steps get one of the first
// three states.
enum class EtatEtape { fait, attente, verrouille, avenir };

struct Apparence {
    QString mot;
    QStyle::StandardPixmap icone;
    QString couleur;
};

Apparence apparence(EtatEtape etat)
{
    switch (etat) {
    case EtatEtape::fait:
        return {QStringLiteral("fait"), QStyle::SP_DialogApplyButton, QStringLiteral("#16A34A")};
    case EtatEtape::attente:
        return {QStringLiteral("en attente"), QStyle::SP_BrowserReload, QStringLiteral("#D97706")};
    case EtatEtape::verrouille:
        return {QStringLiteral("verrouillé"), QStyle::SP_MessageBoxCritical, QStringLiteral("#4B5563")};
    case EtatEtape::avenir:
        // avenir leaves the switch for the return below, which also covers a value outside the
        // enumerators, so there is a result on every path.
        break;
    }
    return {QStringLiteral("à faire"), QStyle::SP_DialogNoButton, QStringLiteral("#4B5563")};
}

QWidget* puce(int rang, const QString& libelle, EtatEtape etat, QWidget* parent)
{
    const Apparence a = apparence(etat);
    auto* cadre = new QFrame(parent);
    // The rank makes the name distinct among the chips, and the style rule selects by it. Without
    // the selector the border would also be drawn around the labels inside the frame, since QLabel
    // is itself a QFrame.
    cadre->setObjectName(QStringLiteral("etape_%1").arg(rang));
    cadre->setAccessibleName(libelle + QStringLiteral(", ") + a.mot);
    cadre->setStyleSheet(QStringLiteral("QFrame#etape_%1 { border: 1px solid %2; border-radius: 14px; }")
                             .arg(rang)
                             .arg(a.couleur));
    auto* ligne = new QHBoxLayout(cadre);
    ligne->setContentsMargins(10, 4, 12, 4);
    ligne->setSpacing(6);
    auto* icone = new QLabel(cadre);
    // The icon comes from the parent's style, so parent must not be null.
    icone->setPixmap(parent->style()->standardIcon(a.icone).pixmap(16, 16));
    ligne->addWidget(icone);
    auto* texte = new QLabel(libelle, cadre);
    texte->setObjectName(QStringLiteral("libelleEtape"));
    texte->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(a.couleur));
    ligne->addWidget(texte);
    return cadre;
}

} // namespace

DemandeProgressionTraitement::DemandeProgressionTraitement(const AvancementDemande& avancement,
                                                           QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("progressionTraitement"));
    setStyleSheet(QStringLiteral("QFrame#progressionTraitement { background: white; border-radius: 8px; }"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 12, 12, 12);
    auto* puces = new QHBoxLayout;
    puces->setSpacing(8);
    // Counts only the chips that are built, so the names have no gaps: with products but no
    // services, "Produits" is etape_1 and "Terminer" etape_2.
    int rang = 0;
    puces->addWidget(puce(rang++, QStringLiteral("Client"),
                          avancement.aClient ? EtatEtape::fait : EtatEtape::attente, this));
    if (avancement.aServices) {
        // The count is shown only once a client is linked; before that the label is the bare word.
        const QString libelle =
            avancement.aClient
                ? QStringLiteral("Services %1/%2").arg(avancement.rdvPlanifies).arg(avancement.totalRdv)
                : QStringLiteral("Services");
        // The missing client is tested first and wins over the count. With a client, 1 of 3
        // appointments planned gives "Services 1/3" waiting, 3 of 3 gives done, and a total of 0
        // also counts as done.
        const EtatEtape etat = !avancement.aClient                             ? EtatEtape::verrouille
                               : avancement.rdvPlanifies < avancement.totalRdv ? EtatEtape::attente
                                                                               : EtatEtape::fait;
        puces->addWidget(puce(rang++, libelle, etat, this));
    }
    if (avancement.aProduits) {
        // Same precedence as for services, but a yes or no: aBc alone decides between done and
        // waiting.
        const EtatEtape etat = !avancement.aClient ? EtatEtape::verrouille
                               : avancement.aBc    ? EtatEtape::fait
                                                   : EtatEtape::attente;
        puces->addWidget(puce(rang++, QStringLiteral("Produits"), etat, this));
    }
    puces->addWidget(puce(rang, QStringLiteral("Terminer"), EtatEtape::avenir, this));
    puces->addStretch(1);
    colonne->addLayout(puces);
    // A request with neither services nor products has no locked chip, so it gets no note.
    if (!avancement.aClient && (avancement.aServices || avancement.aProduits)) {
        auto* note = new QLabel(
            QStringLiteral("Services et produits sont verrouillés tant qu'aucune fiche client n'est reliée."),
            this);
        note->setObjectName(QStringLiteral("noteVerrou"));
        note->setWordWrap(true);
        appliquerStyleTexte(note, AppTextStyles::texteLeger());
        colonne->addWidget(note);
    }
}
