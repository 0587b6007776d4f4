/*
 * Builds the card of a preselected candidate and fills its score box asynchronously. The
 * constructor lays out a progress bar and the two decision buttons, then starts lireScore(), which
 * awaits the submitted attempts through _meilleureTentative(). The outcome replaces the bar with
 * either afficherScore() or afficherEchec(). Both empty m_boite before adding their text, so the
 * box holds one result at a time.
 */
#include "app/presentation/screens/recrutement/carte_candidat_preselectionne.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/core/repositories/recrutement/examen_dealer_repository.h"
#include "app/core/utils/recrutement/examen_formats.h"
#include "app/core/utils/recrutement/validation_candidats.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/boite_teintee.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"

// The candidate is only read during construction; what outlives it is copied into labels, names
// and the coroutine. The two callbacks are moved into their buttons, so the card itself keeps
// neither.
CarteCandidatPreselectionne::CarteCandidatPreselectionne(const AppCandidatReseau& candidat,
                                                         double seuil,
                                                         std::shared_ptr<ExamenDealerRepository> depot,
                                                         std::function<void()> valider,
                                                         std::function<void()> rejeter,
                                                         QWidget* parent)
    : QFrame(parent)
    , m_seuil(seuil)
{
    // The name must be set before the style sheet, which uses objectName() as its selector to
    // leave child frames and labels unstyled.
    setObjectName(QStringLiteral("candidat_") + candidat.id);
    setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 12px; }").arg(objectName()));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->addWidget(texteEcran(candidat.nom, QStringLiteral("nom"), AppTextStyles::sousTitre(), this));
    colonne->addWidget(texteEcran(candidat.telephone + QStringLiteral(" — ") + candidat.ville,
                                  QStringLiteral("coordonnees"), AppTextStyles::texteCourant(), this));
    auto* boite = new QWidget(this);
    boite->setObjectName(QStringLiteral("boiteScore"));
    m_boite = new QVBoxLayout(boite);
    m_boite->setContentsMargins(0, 4, 0, 4);
    m_boite->addWidget(indicateurProgression(boite, QStringLiteral("chargementScore"), 240));
    colonne->addWidget(boite);
    auto* actions = new QHBoxLayout;
    auto* boutonValider = new PrimaryButton(QStringLiteral("Valider en Dealer"), std::move(valider), this);
    boutonValider->setObjectName(QStringLiteral("valider_") + candidat.id);
    actions->addWidget(boutonValider);
    auto* boutonRejeter = SecondaryButton::danger(QStringLiteral("Rejeter"), std::move(rejeter), this);
    boutonRejeter->setObjectName(QStringLiteral("rejeter_") + candidat.id);
    actions->addWidget(boutonRejeter);
    actions->addStretch(1);
    colonne->addLayout(actions);
    // Started last: a QCoro task runs at once up to its first suspension, so m_boite and m_seuil
    // must be ready in case the answer needs no wait.
    lancerDetache(lireScore(this, std::move(depot), candidat.id), this);
}

// Static and free of any card, so it can be awaited without one. The arguments are values because
// they must survive the suspension.
QCoro::Task<std::optional<AppTentativeExamen>>
CarteCandidatPreselectionne::_meilleureTentative(std::shared_ptr<ExamenDealerRepository> depot,
                                                 QString candidatId)
{
    const QList<AppTentativeExamen> tentatives =
        co_await depot->listerTentativesSoumisesDuCandidat(candidatId);
    co_return meilleureTentative(tentatives);
}

// Static, with the card behind a QPointer, because the card may be deleted while the read is
// pending. The repository is owned by the coroutine for the same reason.
QCoro::Task<> CarteCandidatPreselectionne::lireScore(QPointer<CarteCandidatPreselectionne> carte,
                                                     std::shared_ptr<ExamenDealerRepository> depot,
                                                     QString candidatId)
{
    std::optional<AppTentativeExamen> tentative;
    QString echec;
    // A failure is kept as text instead of being shown in the handler, so that success and failure
    // both pass the check on the card below.
    try {
        tentative = co_await _meilleureTentative(std::move(depot), std::move(candidatId));
    } catch (...) {
        echec = texteErreur(std::current_exception());
    }
    // The pointer turns null when the card is destroyed during the await; touching its widgets
    // past this point would then be a use after free.
    if (!carte)
        co_return;
    if (echec.isEmpty())
        carte->afficherScore(tentative);
    else
        carte->afficherEchec(echec);
}

void CarteCandidatPreselectionne::afficherScore(const std::optional<AppTentativeExamen>& tentative)
{
    // New widgets are parented to the box that owns the layout, so they are deleted with the card.
    QWidget* boite = m_boite->parentWidget();
    viderDisposition(m_boite);
    if (!tentative) {
        m_boite->addWidget(
            texteEcran(QStringLiteral("Aucun examen soumis."), QStringLiteral("texteScore"),
                       AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::texteEstompe)), boite));
        return;
    }
    const ResultatExamen resultat = resultatTentative(*tentative, m_seuil);
    // Reaching the threshold exactly counts as a success: with m_seuil at 70, a result of 70 takes
    // the success colour and 69 the error colour. The colour is only a hint, as both decisions
    // stay available either way.
    const QRgb couleur = resultat.pourcentage() >= m_seuil ? CouleursApp::succes : CouleursApp::erreur;
    QFrame* teinte = boiteTeintee(QStringLiteral("scoreTentative"), couleur, 8, boite);
    auto* disposition = new QVBoxLayout(teinte);
    disposition->setContentsMargins(12, 8, 12, 8);
    disposition->addWidget(texteEcran(texteScoreTentative(resultat), QStringLiteral("texteScore"),
                                      AppTextStyles::texteCourant().avecCouleur(QColor(couleur)), teinte));
    m_boite->addWidget(teinte);
}

// Reuses the name "texteScore", so the box's text is found under one name whether it is a score,
// an absence of exam or an error.
void CarteCandidatPreselectionne::afficherEchec(const QString& texte)
{
    QWidget* boite = m_boite->parentWidget();
    viderDisposition(m_boite);
    m_boite->addWidget(texteEcran(QStringLiteral("Erreur : ") + texte, QStringLiteral("texteScore"),
                                  AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)),
                                  boite));
}
