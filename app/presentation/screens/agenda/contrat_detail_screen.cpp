/*
 * Shows one contract and keeps it up to date from two directions: watched values (shop,
 * permission, network) arrive in construire, and readings of the contract arrive through the
 * subscription made in suivre. Both store what they learn in members, then call afficher, which
 * rebuilds the whole body from those members, and reprendreSignaturesEnAttente, which looks for
 * signatures still to be recorded. No widget of the body holds state of its own, so a change of
 * state becomes visible at the next afficher. A signatory is identified throughout by its position
 * in the contract's list.
 */
#include "app/presentation/screens/agenda/contrat_detail_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/agenda/contrat_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/contrat_repository_provider.h"
#include "app/presentation/screens/agenda/module_agenda.h"
#include "app/presentation/screens/agenda/textes_contrats.h"
#include "app/presentation/screens/agenda/textes_rdv.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Builds a label with text in the given colour on a background of the same colour at 10 % opacity.
QLabel* puce(const QString& texte, QRgb teinte, QWidget* parent)
{
    const QColor couleur = QColor::fromRgba(teinte);
    QLabel* statut =
        texteEcran(texte, QStringLiteral("statutContrat"),
                   AppTextStyles::texteCourant().avecGraisse(QFont::Medium).avecCouleur(couleur), parent);
    QColor fond = couleur;
    fond.setAlphaF(0.1);
    // Added to the existing sheet, since setting the background alone would drop the text style
    // texteEcran put there. HexArgb keeps the alpha, which the plain colour name would lose.
    statut->setStyleSheet(statut->styleSheet() +
                          QStringLiteral(" background: %1; border-radius: 8px; padding: 4px 10px;")
                              .arg(fond.name(QColor::HexArgb)));
    statut->setProperty("couleur", couleur.name());
    return statut;
}

} // namespace

ContratDetailScreen::ContratDetailScreen(Conteneur& conteneur, QString contratId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_contratId(std::move(contratId))
{
    setObjectName(QStringLiteral("contratDetailScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Détail du contrat"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Comes last because construire ends in afficher, which needs m_zoneCorps to place the body.
    partie([this](Lecteur& l) { construire(l); });
}

ContratDetailScreen::~ContratDetailScreen() = default;

// Runs again when a watched value changes, so it compares each value with the stored one and
// restarts the follow for a new shop only.
void ContratDetailScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    m_permis = permissionStock(l, QStringLiteral("consulter_contrats_signes"), moduleAgenda);
    const bool enLigne = l.watch(estEnLigneProvider);
    // Coming back online forgets the earlier attempts, so a signature that could not be recorded
    // before is looked for again. Staying online leaves the set alone.
    if (enLigne && !m_enLigne)
        m_reprisesTentees.clear();
    m_enLigne = enLigne;
    // Contract, attempts and queue marks belong to one shop. They are dropped together, before the
    // new follow starts, so nothing from the previous shop is shown or recorded under the new one.
    if (boutique != m_boutique) {
        m_boutique = boutique;
        m_contrat.reset();
        m_introuvable = false;
        m_reprisesTentees.clear();
        m_suivisTemporaires.clear();
        m_suivisFile.clear();
        m_signaturesEnFile.clear();
        // Assigning an empty subscription lets go of the previous one even when there is no new
        // shop to follow.
        m_suivi = Abonnement();
        if (boutique)
            suivre(*boutique);
    }
    afficher();
    reprendreSignaturesEnAttente();
}

// Each reading replaces the stored contract as a whole, then redraws and looks for signatures to
// record. An error is shown as a message and leaves the last contract in place.
void ContratDetailScreen::suivre(const QString& boutiqueId)
{
    QPointer<ContratDetailScreen> moi(this);
    m_suivi = conteneur()
                  .lire(contratRepositoryProvider)
                  ->ecouterContratDetail(boutiqueId, m_contratId)
                  .ecouter(
                      [moi](const LectureContrat& lecture) {
                          if (!moi)
                              return;
                          moi->m_contrat = lecture.contrat;
                          // An absent contract counts as missing only when the server says so. An
                          // empty reading with duServeur false gives m_introuvable = false, and
                          // afficher keeps the loading page; the same reading with duServeur true
                          // switches to "Contrat introuvable.".
                          moi->m_introuvable = !lecture.contrat && lecture.duServeur;
                          moi->afficher();
                          moi->reprendreSignaturesEnAttente();
                      },
                      [moi](std::exception_ptr erreur) {
                          if (moi)
                              afficherMessage(moi, QStringLiteral("Erreur : ") + texteErreur(erreur));
                      });
}

// The order of the tests matters: a missing contract is announced even while the permission is
// unknown, and an unknown permission shows loading, not a refusal. With a contract loaded,
// m_permis empty gives the loading page, false the restricted text, and true the content.
void ContratDetailScreen::afficher()
{
    QWidget* corps = nullptr;
    if (m_boutique && m_introuvable)
        corps = texteCentreEcran(QStringLiteral("Contrat introuvable."), QStringLiteral("contratIntrouvable"),
                                 this);
    else if (!m_boutique || !m_contrat || !m_permis)
        corps = pageChargement(this);
    else if (!*m_permis)
        corps = texteAccesRestreint(this);
    else
        corps = contenu(*m_contrat);
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

QWidget* ContratDetailScreen::contenu(const AppContrat& contrat)
{
    const ColonneDefilante zone = colonneDefilante(this, 16, 12);
    QWidget* corps = zone.contenu;
    QVBoxLayout* colonne = zone.colonne;
    const StyleTexte& courant = AppTextStyles::texteCourant();
    colonne->addWidget(
        texteEcran(contrat.modeleNom, QStringLiteral("titreContrat"), AppTextStyles::titre(), corps));
    colonne->addWidget(puce(contrat.estSigne() ? QStringLiteral("Signé") : QStringLiteral("Brouillon"),
                            couleurStatutContrat(contrat), corps),
                       0, Qt::AlignLeft);
    const StyleTexte titreSection = courant.avecGraisse(QFont::Bold);
    colonne->addWidget(
        texteEcran(QStringLiteral("Contenu"), QStringLiteral("titreContenu"), titreSection, corps));
    colonne->addWidget(texteEcran(contrat.contenu, QStringLiteral("contenuContrat"), courant, corps));
    colonne->addWidget(texteEcran(QStringLiteral("Signataires (%1/4)").arg(contrat.signataires.size()),
                                  QStringLiteral("titreSignataires"), titreSection, corps));
    // The position i is passed on because it names the temporary document and is sent to the
    // server as the signatory's index.
    for (int i = 0; i < contrat.signataires.size(); ++i)
        colonne->addWidget(ligneSignataire(contrat.signataires.at(i), i, corps));
    colonne->addWidget(actionsPdf(corps));
    colonne->addStretch(1);
    return zone.zone;
}

// The row depends on three facts: signed or not, level, and whether a signature waits in the local
// queue. A signature present in the contract outranks the queue, so a late queue mark cannot hide
// it.
QWidget* ContratDetailScreen::ligneSignataire(const AppSignataire& signataire, int index, QWidget* parent)
{
    auto* ligne = new QFrame(parent);
    ligne->setObjectName(QStringLiteral("ligneSignataire"));
    // The selector limits the style to the frame itself; without it the labels inside would take
    // the background and radius as well.
    ligne->setStyleSheet(QStringLiteral("#ligneSignataire { background: white; border-radius: 10px; }"));
    auto* rangee = new QHBoxLayout(ligne);
    const bool signe = signataire.estSigne();
    auto* icone = new QLabel(ligne);
    icone->setPixmap(iconeApp(signataire.estClient() ? QStringLiteral("personne") : QStringLiteral("groupe"),
                              signe ? QColor::fromRgba(CouleursApp::succes) : QColor(CouleursApp::primaire))
                         .pixmap(24, 24));
    rangee->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(signataire.nomAffiche, QStringLiteral("nomSignataire"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
    const bool enFile = !signe && m_signaturesEnFile.contains(index);
    QString etat;
    // A signed signatory without a date still reads "Signé". An unsigned level 1 signatory reads
    // "En attente — Niveau 1", or the synchronisation text if its signature is queued.
    if (signe)
        etat = signataire.dateSignature
                   ? QStringLiteral("Signé le ") + texteJourRdv(signataire.dateSignature->date())
                   : QStringLiteral("Signé");
    else if (enFile)
        etat = QStringLiteral("Signature en attente de synchronisation");
    else
        etat = QStringLiteral("En attente — Niveau ") + QString::number(signataire.niveauSignature);
    textes->addWidget(texteEcran(etat, QStringLiteral("etatSignataire"), AppTextStyles::texteLeger(), ligne));
    rangee->addLayout(textes, 1);
    // An unsigned level 2 row gets a note instead of a button. An unsigned level 1 row gets the
    // button unless a signature is queued, and other rows end with the text.
    if (!signe && signataire.niveauSignature == 2) {
        QLabel* via = texteEcran(QStringLiteral("Via espace client"), QStringLiteral("viaEspaceClient"),
                                 AppTextStyles::texteLeger(), ligne);
        QFont police = via->font();
        police.setItalic(true);
        via->setFont(police);
        rangee->addWidget(via);
    } else if (!signe && !enFile && signataire.niveauSignature == 1) {
        // The index is captured, not the signatory, whose reference would dangle once a new
        // reading replaces the contract.
        auto* signer = new SecondaryButton(
            QStringLiteral("Signer"), [this, index] { lancerDetache(_ouvrirPadSignature(index), this); },
            ligne);
        signer->setObjectName(QStringLiteral("signer"));
        rangee->addWidget(signer);
    }
    return ligne;
}

QWidget* ContratDetailScreen::actionsPdf(QWidget* parent)
{
    auto* zone = new QWidget(parent);
    zone->setObjectName(QStringLiteral("actionsPdf"));
    auto* rangee = new QHBoxLayout(zone);
    rangee->setContentsMargins(0, 8, 0, 0);
    // While a PDF is being made the buttons are not created at all, so neither action can be
    // started from here.
    if (m_occupe) {
        rangee->addWidget(indicateurProgression(zone, QStringLiteral("occupe")), 0, Qt::AlignCenter);
        return zone;
    }
    auto* voir = new SecondaryButton(
        QStringLiteral("Voir le PDF"), [this] { lancerDetache(_genererPdf(), this); }, zone);
    voir->setObjectName(QStringLiteral("voirPdf"));
    rangee->addWidget(voir, 1);
    auto* partager = new QToolButton(zone);
    partager->setObjectName(QStringLiteral("partagerPdf"));
    partager->setToolTip(QStringLiteral("Partager"));
    partager->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)));
    partager->setAutoRaise(true);
    connect(partager, &QToolButton::clicked, this, [this] { lancerDetache(_partagerPdf(), this); });
    rangee->addWidget(partager);
    return zone;
}

// The flag has no effect on screen until the body is rebuilt, hence the redraw with each change.
void ContratDetailScreen::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    afficher();
}
