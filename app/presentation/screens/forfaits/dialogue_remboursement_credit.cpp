/*
 * Records a payment on a debt, either a repayment received by some means or, when m_prelevement is
 * set, an amount taken from the dealer's Ovami. It works in two steps held in one stack:
 * continuer() validates the entry and moves to the summary, retour() goes back, and confirmer()
 * sends the request to the repository. m_recap, m_enCours and m_erreur describe the current state,
 * and actualiser() must follow each change to them, since it sets both the display and what the
 * buttons do. An identifier tied to the entry is reused for repeated attempts.
 */
#include "app/presentation/screens/forfaits/dialogue_remboursement_credit.h"

#include <algorithm>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/repositories/forfaits/dette_credit_talvo_repository.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/uuid.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString fcfa = QStringLiteral(" FCFA");

// The means of a payment, in their order.
const QList<std::pair<QString, QString>> moyensPaiement = {
    {QStringLiteral("especes"), QStringLiteral("moyenEspeces")},
    {QStringLiteral("mobile_money"), QStringLiteral("moyenMobileMoney")},
    {QStringLiteral("virement"), QStringLiteral("moyenVirement")},
    {QStringLiteral("autre"), QStringLiteral("moyenAutre")},
};

// Lets the optional notes and reference reach the repository as "no value" instead of as an empty
// string.
std::optional<QString> texteOuAucun(const QString& texte)
{
    return texte.isEmpty() ? std::nullopt : std::optional(texte);
}

} // namespace

// m_maximum reads m_dette because the parameter has been moved from, so m_dette must be
// initialised first. With 100 left to pay and 40 Ovami, a withdrawal is capped at 40, while an
// ordinary repayment is capped at 100.
DialogueRemboursementCredit::DialogueRemboursementCredit(std::shared_ptr<DetteCreditTalvoRepository> depot,
                                                         AppDetteCreditTalvo dette,
                                                         bool prelevement,
                                                         double ovami,
                                                         QWidget* parent)
    : QDialog(parent)
    , m_depot(std::move(depot))
    , m_dette(std::move(dette))
    , m_prelevement(prelevement)
    , m_ovami(ovami)
    , m_maximum(prelevement ? std::min(m_dette.resteFcfaEnc, ovami) : m_dette.resteFcfaEnc)
{
    setObjectName(QStringLiteral("dialogueRemboursementCredit"));
    setWindowTitle(prelevement ? QStringLiteral("Prélever sur le Ovami")
                               : QStringLiteral("Enregistrer un remboursement"));
    setModal(true);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_etapes = new QStackedLayout;
    disposition->addLayout(m_etapes);
    // The order of insertion matters: actualiser() selects the pages by index, 0 for the entry and
    // 1 for the summary.
    m_etapes->addWidget(construireSaisie());
    auto* recap = new QWidget(this);
    auto* colonneRecap = new QVBoxLayout(recap);
    colonneRecap->setContentsMargins(0, 0, 0, 0);
    m_recapitulatif =
        texteEcran(QString(), QStringLiteral("recapitulatif"), AppTextStyles::texteCourant(), recap);
    colonneRecap->addWidget(m_recapitulatif);
    m_indicateur = indicateurProgression(recap, QStringLiteral("indicateurRemboursement"));
    colonneRecap->addWidget(m_indicateur, 0, Qt::AlignHCenter);
    colonneRecap->addStretch(1);
    m_etapes->addWidget(recap);

    m_texteErreur = libelleErreur(QStringLiteral("erreurRemboursement"), this);
    disposition->addWidget(m_texteErreur);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    // The three buttons start without an action; the call to actualiser() at the end of the
    // constructor gives them their first one.
    m_annuler = new SecondaryButton(QStringLiteral("Annuler"), {}, this);
    m_annuler->setObjectName(QStringLiteral("annuler"));
    m_retour = new SecondaryButton(QStringLiteral("Retour"), {}, this);
    m_retour->setObjectName(QStringLiteral("retour"));
    m_suivant = new PrimaryButton(QStringLiteral("Continuer"), {}, this);
    m_suivant->setObjectName(QStringLiteral("continuer"));
    boutons->addWidget(m_annuler);
    boutons->addWidget(m_retour);
    boutons->addWidget(m_suivant);
    disposition->addLayout(boutons);
    // findChildren() sees only fields that already exist, so this loop must stay after
    // construireSaisie(). Enter then acts like "Continuer", but only during the entry step.
    for (QLineEdit* saisie : findChildren<QLineEdit*>())
        connect(saisie, &QLineEdit::returnPressed, this, [this] {
            if (!m_recap)
                continuer();
        });
    setMinimumWidth(480);
    actualiser();
}

// Builds the fields of one mode only. m_champReference is not created for a withdrawal, nor
// m_caseInforme for an ordinary repayment, which is why later code tests these pointers or the
// mode before using them.
QWidget* DialogueRemboursementCredit::construireSaisie()
{
    auto* page = new QWidget(this);
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    colonne->addWidget(
        texteEcran(QStringLiteral("Reste à payer : ") + formaterMontantEntier(m_dette.resteFcfaEnc) + fcfa,
                   QStringLiteral("resteAPayer"), AppTextStyles::texteCourant(), page));
    if (m_prelevement) {
        colonne->addWidget(texteEcran(QStringLiteral("Ovami du dealer : ") + formaterMontantEntier(m_ovami),
                                      QStringLiteral("ovamiDealer"), AppTextStyles::texteCourant(), page));
        colonne->addWidget(texteEcran(QStringLiteral("Montant maximum : ") + formaterMontantEntier(m_maximum),
                                      QStringLiteral("montantMaximum"),
                                      AppTextStyles::texteCourant().avecGraisse(QFont::Medium), page));
    }
    m_champMontant = champTexte(QStringLiteral("champMontant"),
                                m_prelevement ? QStringLiteral("Montant (Ovami = FCFA)")
                                              : QStringLiteral("Montant (FCFA)"),
                                QStringLiteral("Ex : 20"), {}, page);
    colonne->addWidget(m_champMontant);
    if (m_prelevement) {
        m_champNotes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes (obligatoire)"),
                                  QStringLiteral("Motif du prélèvement"), {}, page);
        colonne->addWidget(m_champNotes);
        colonne->addWidget(texteEcran(QStringLiteral("Visible par le dealer"),
                                      QStringLiteral("remarqueNotes"), AppTextStyles::texteLeger(), page));
        m_caseInforme = new QCheckBox(QStringLiteral("J'ai informé le dealer de ce prélèvement"), page);
        m_caseInforme->setObjectName(QStringLiteral("caseInforme"));
        colonne->addWidget(m_caseInforme);
        // A withdrawal ends here: it has no means of payment to choose and no reference.
        return page;
    }
    colonne->addWidget(texteEcran(QStringLiteral("Moyen de paiement"), QStringLiteral("libelleMoyen"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), page));
    auto* puces = new QHBoxLayout;
    for (const auto& [moyen, nom] : moyensPaiement) {
        auto* puce = new PuceChoix(libelleMoyen(moyen), nom, page);
        const QString valeur = moyen;
        connect(puce, &QPushButton::clicked, this, [this, valeur] { choisirMoyen(valeur); });
        puces->addWidget(puce);
        // Each chip is kept with its value so that choisirMoyen() can find the one to tick.
        m_moyens.append({moyen, puce});
    }
    puces->addStretch(1);
    colonne->addLayout(puces);
    QVBoxLayout* section = sectionRepliable(QStringLiteral("sectionReference"),
                                            QStringLiteral("Référence et notes (facultatif)"), page, colonne);
    // The fields take as parent the widget that carries the section's layout, which is where
    // addWidget() would place them anyway.
    QWidget* contenu = section->parentWidget();
    m_champReference = champTexte(QStringLiteral("champReference"), QStringLiteral("Référence"),
                                  QStringLiteral("N° de transaction, reçu…"), {}, contenu);
    m_champNotes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"),
                              QStringLiteral("Optionnel"), {}, contenu);
    section->addWidget(m_champReference);
    section->addWidget(m_champNotes);
    section->addWidget(texteEcran(QStringLiteral("Visible par le dealer"), QStringLiteral("remarqueNotes"),
                                  AppTextStyles::texteLeger(), contenu));
    // Run once all the chips are in m_moyens, so that the one matching the initial means is shown
    // as ticked.
    choisirMoyen(m_moyen);
    return page;
}

void DialogueRemboursementCredit::reject()
{
    // A running request cannot be cancelled from here, so closing is ignored until its outcome is
    // known.
    if (!m_enCours)
        QDialog::reject();
}

void DialogueRemboursementCredit::choisirMoyen(const QString& moyen)
{
    m_moyen = moyen;
    // Every chip is set, not just the new one, which keeps a single chip ticked and ticks the
    // current one again if a second click had released it.
    for (const auto& [valeur, puce] : m_moyens)
        puce->setChecked(valeur == moyen);
}

// Validates the entry and, if it holds, prepares the identifier and opens the summary. Nothing is
// sent at this stage.
void DialogueRemboursementCredit::continuer()
{
    bool ok = false;
    // toLongLong() sets ok to false for an empty text, for "20.5" and for a number too large for
    // 64 bits, so these all end in the same message as 0.
    const qint64 montant = m_champMontant->texte().trimmed().toLongLong(&ok);
    const QString notes = m_champNotes->texte().trimmed();
    const QString reference = m_champReference ? m_champReference->texte().trimmed() : QString();
    m_montant = ok ? std::optional(montant) : std::nullopt;
    // The checks run in order and the first failure gives the message. With a maximum of 40, 0 is
    // refused, 40 passes and 41 is refused. The notes and the box count only for a withdrawal.
    if (!ok || montant < 1)
        m_erreur = QStringLiteral("Le montant doit être un entier positif.");
    else if (double(montant) > m_maximum)
        m_erreur = m_prelevement
                       ? QStringLiteral("Le montant maximum est de ") + formaterMontantEntier(m_maximum) +
                             QStringLiteral(" (minimum entre le reste à payer et le Ovami du dealer).")
                       : QStringLiteral("Le montant dépasse le reste à payer (") +
                             formaterMontantEntier(m_maximum) + QStringLiteral(" FCFA).");
    else if (m_prelevement && notes.isEmpty())
        m_erreur = QStringLiteral("Les notes sont obligatoires pour un prélèvement.");
    else if (m_prelevement && !m_caseInforme->isChecked())
        m_erreur = QStringLiteral("Vous devez cocher « J'ai informé le dealer de ce prélèvement ».");
    else
        m_erreur.reset();
    if (m_erreur) {
        actualiser();
        return;
    }
    // The signature sums up the entry as one text: 20 in "especes" without reference or notes
    // gives "20|especes||".
    const QString signature =
        QStringList{QString::number(montant), m_moyen, reference, notes}.join(QLatin1Char('|'));
    // The identifier changes only when the entry does. Going back and continuing with the same
    // values, or retrying after an error, sends the same one, so a repeat can be told from a
    // second payment; changing 20 to 30 creates a new one.
    if (!m_remboursementId || m_signature != signature) {
        m_remboursementId = uuidV4();
        m_signature = signature;
    }
    m_recap = true;
    actualiser();
}

// The amount, the signature and the identifier are kept on purpose: continuer() needs them to
// recognise an unchanged entry. Only the error of the last attempt is dropped.
void DialogueRemboursementCredit::retour()
{
    m_recap = false;
    m_erreur.reset();
    actualiser();
}

QCoro::Task<> DialogueRemboursementCredit::confirmer()
{
    // Ignores a second start during a run, and any start before continuer() has produced an amount
    // and an identifier.
    if (m_enCours || !m_montant || !m_remboursementId)
        co_return;
    m_enCours = true;
    m_erreur.reset();
    actualiser();
    QPointer<DialogueRemboursementCredit> moi(this);
    // Everything the request needs is copied into the coroutine's frame before the wait, and the
    // shared pointer keeps the repository alive, so the call can finish even if the dialog is
    // destroyed.
    const std::shared_ptr<DetteCreditTalvoRepository> depot = m_depot;
    const QString detteId = m_dette.id;
    const qint64 montant = *m_montant;
    // The fields are read again here; their page is hidden during the summary, so they still hold
    // what continuer() checked.
    const QString notes = m_champNotes->texte().trimmed();
    const QString reference = m_champReference ? m_champReference->texte().trimmed() : QString();
    const QString remboursementId = *m_remboursementId;
    const QString moyen = m_moyen;
    // The box exists only for a withdrawal; without it the value is false and is not sent.
    const bool informe = m_caseInforme && m_caseInforme->isChecked();
    std::optional<QString> erreur;
    try {
        if (m_prelevement)
            co_await depot->prelevementOvami(detteId, informe, montant, notes, remboursementId);
        else
            co_await depot->enregistrerRemboursement(detteId, montant, moyen, texteOuAucun(notes),
                                                     texteOuAucun(reference), remboursementId);
    } catch (...) {
        erreur = texteErreur(std::current_exception());
    }
    // Members may be used again only after this test, since the dialog can disappear during the
    // request.
    if (!moi)
        co_return;
    m_enCours = false;
    if (!erreur) {
        accept();
        co_return;
    }
    // The dialog stays on the summary with the identifier unchanged, so "Réessayer" repeats the
    // same request.
    m_erreur = erreur;
    actualiser();
}

// Describes the effect before it is sent, counting one Ovami for one FCFA: with 100 left to pay
// and an amount of 20, it announces 80 left. That figure comes from the debt given at opening, not
// from a fresh reading.
QString DialogueRemboursementCredit::messageRecap() const
{
    const double montant = double(m_montant.value_or(0));
    const QString texteMontant = formaterMontantEntier(montant);
    const QString reste = formaterMontantEntier(m_dette.resteFcfaEnc - montant);
    if (m_prelevement)
        return texteMontant + QStringLiteral(" Ovami seront retirés du Ovami de ") + m_dette.nomAffiche() +
               QStringLiteral(" pour rembourser ") + texteMontant +
               QStringLiteral(" FCFA de sa dette. Reste après : ") + reste + fcfa + QLatin1Char('.');
    return QStringLiteral("Enregistrer un remboursement de ") + texteMontant + QStringLiteral(" FCFA (") +
           libelleMoyen(m_moyen) + QStringLiteral(") pour la dette de ") + m_dette.nomAffiche() +
           QStringLiteral(". Reste après : ") + reste + fcfa + QLatin1Char('.');
}

// Rebuilds the whole display from m_recap, m_enCours and m_erreur, so callers change those members
// first and then call it once.
void DialogueRemboursementCredit::actualiser()
{
    m_etapes->setCurrentIndex(m_recap ? 1 : 0);
    m_recapitulatif->setText(m_recap ? messageRecap() : QString());
    m_indicateur->setVisible(m_enCours);
    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_texteErreur->setVisible(m_erreur.has_value());
    m_retour->setVisible(m_recap);
    // One button serves both steps, so its object name follows its role and a search by name finds
    // it only in the matching step.
    m_suivant->setObjectName(m_recap ? QStringLiteral("confirmer") : QStringLiteral("continuer"));
    // The step is tested before the error: a refused entry keeps "Continuer", and "Réessayer"
    // appears only when a request failed.
    m_suivant->setText(!m_recap   ? QStringLiteral("Continuer")
                       : m_erreur ? QStringLiteral("Réessayer")
                                  : QStringLiteral("Confirmer"));
    if (m_enCours) {
        // The list type is written out because the buttons are of two different classes, from
        // which no common type could be deduced. Without actions, none of them can start a second
        // request or leave the step during a run.
        for (BoutonApp* b : std::initializer_list<BoutonApp*>{m_annuler, m_retour, m_suivant})
            b->definirAction({});
        return;
    }
    m_annuler->definirAction([this] { reject(); });
    m_retour->definirAction([this] { retour(); });
    // In the summary the button starts the request as a detached coroutine; in the entry step it
    // only validates, which returns at once.
    if (m_recap)
        m_suivant->definirAction([this] { lancerDetache(confirmer(), this); });
    else
        m_suivant->definirAction([this] { continuer(); });
}
