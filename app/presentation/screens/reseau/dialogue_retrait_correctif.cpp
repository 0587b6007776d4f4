/*
 * Collects what a corrective withdrawal needs: a target found by search, a kind of balance, an
 * amount and a note. Text changes start detached searches, several of which may run at once; each
 * one is tied to the target kind it was started for, and its answer is dropped when that kind is
 * no longer selected. The list is rebuilt from m_resultats and m_cible after each change, so those
 * two members are the state and the widget only mirrors it. confirmer checks everything and stores
 * the amount before accepting, after which the caller reads the getters.
 */
#include "app/presentation/screens/reseau/dialogue_retrait_correctif.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/data/models/reseau/app_admin_monitoring.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"

namespace
{

// These keys are what the getters return and what the search receives as its target kind. The
// first key of each pair is also the default written in the header.
const QString typeBoutique = QStringLiteral("boutique");
const QString typeActeur = QStringLiteral("acteur_reseau");
const QString soldeWallet = QStringLiteral("wallet");
const QString soldeCredits = QStringLiteral("credits_talvo");

// The returned layout has no parent yet: the caller must add it to another layout, which then owns
// it. The trailing stretch keeps the two chips on the left.
QHBoxLayout* paire(PuceChoix* a, PuceChoix* b)
{
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(a);
    ligne->addWidget(b);
    ligne->addStretch(1);
    return ligne;
}

} // namespace

DialogueRetraitCorrectif::DialogueRetraitCorrectif(Recherche recherche, QWidget* parent)
    : QDialog(parent)
    , m_recherche(std::move(recherche))
{
    setObjectName(QStringLiteral("dialogueRetraitCorrectif"));
    setWindowTitle(QStringLiteral("Retrait correctif"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_cibleBoutique = new PuceChoix(QStringLiteral("Boutique"), QStringLiteral("cibleBoutique"), this);
    m_cibleActeur = new PuceChoix(QStringLiteral("Acteur réseau"), QStringLiteral("cibleActeur"), this);
    disposition->addLayout(paire(m_cibleBoutique, m_cibleActeur));
    m_champRecherche = champTexte(QStringLiteral("champRecherche"), QStringLiteral("Rechercher"),
                                  QStringLiteral("Nom..."), {}, this);
    disposition->addWidget(m_champRecherche);
    m_indicateur = indicateurProgression(this, QStringLiteral("indicateurRecherche"));
    m_indicateur->hide();
    disposition->addWidget(m_indicateur, 0, Qt::AlignHCenter);
    m_liste = new QListWidget(this);
    m_liste->setObjectName(QStringLiteral("resultatsRecherche"));
    m_liste->setMaximumHeight(200);
    disposition->addWidget(m_liste);
    disposition->addWidget(texteEcran(QStringLiteral("Type de solde"), QStringLiteral("titreTypeSolde"),
                                      AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold), this));
    m_soldeWallet = new PuceChoix(QStringLiteral("Ovami"), QStringLiteral("soldeWallet"), this);
    m_soldeCredits = new PuceChoix(QStringLiteral("Crédit Talvo"), QStringLiteral("soldeCredits"), this);
    disposition->addLayout(paire(m_soldeWallet, m_soldeCredits));
    m_champMontant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                                QStringLiteral("Ex : 500"), {}, this);
    m_note = champTexte(QStringLiteral("champNote"), QStringLiteral("Note explicative (obligatoire)"),
                        QStringLiteral("Ex : Correction envoi en double du 25/08"), {}, this);
    disposition->addWidget(m_champMontant);
    disposition->addWidget(m_note);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Confirmer"), [this] { confirmer(); });

    connect(m_cibleBoutique, &QPushButton::clicked, this, [this] { choisirTypeCible(typeBoutique); });
    connect(m_cibleActeur, &QPushButton::clicked, this, [this] { choisirTypeCible(typeActeur); });
    connect(m_soldeWallet, &QPushButton::clicked, this, [this] { choisirTypeSolde(soldeWallet); });
    connect(m_soldeCredits, &QPushButton::clicked, this, [this] { choisirTypeSolde(soldeCredits); });
    connect(m_champRecherche->saisie(), &QLineEdit::textChanged, this,
            [this](const QString& texte) { rechercher(texte); });
    // The id is copied into m_cible first, because afficherResultats clears the list and so
    // deletes the clicked item.
    connect(m_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_cible = item->data(Qt::UserRole).toString();
        afficherResultats();
    });
    // Called last, since these two write to the chips, the search field and the list, which must
    // exist by then.
    choisirTypeCible(typeBoutique);
    choisirTypeSolde(soldeWallet);
    setMinimumWidth(480);
}

// Defined here because the header only declares AppCibleCorrectif, and destroying the list of
// results needs the complete type.
DialogueRetraitCorrectif::~DialogueRetraitCorrectif() = default;

QString DialogueRetraitCorrectif::notes() const
{
    return m_note->texte().trimmed();
}

// Changing the kind drops the chosen target, the results and the search text, so that an id of one
// kind is never paired with the other kind. Clicking the kind already selected resets them as
// well.
void DialogueRetraitCorrectif::choisirTypeCible(const QString& type)
{
    m_typeCible = type;
    m_cibleBoutique->setChecked(type == typeBoutique);
    m_cibleActeur->setChecked(type == typeActeur);
    m_cible.reset();
    m_resultats.clear();
    m_champRecherche->definirTexte(QString());
    afficherResultats();
}

void DialogueRetraitCorrectif::choisirTypeSolde(const QString& type)
{
    m_typeSolde = type;
    m_soldeWallet->setChecked(type == soldeWallet);
    m_soldeCredits->setChecked(type == soldeCredits);
}

// Under 2 trimmed characters, no search starts and the list is emptied: " a " counts as 1, "ab" as
// 2. From 2 on, the text is passed on untrimmed, together with the kind selected at this moment.
void DialogueRetraitCorrectif::rechercher(const QString& texte)
{
    if (texte.trimmed().size() < 2) {
        m_resultats.clear();
        afficherResultats();
        return;
    }
    lancerDetache(executerRecherche(m_typeCible, texte), this);
}

// Both texts are taken by value so that they live in the coroutine across the wait, whatever
// happens to the field or to m_typeCible meanwhile.
QCoro::Task<> DialogueRetraitCorrectif::executerRecherche(QString type, QString texte)
{
    // The dialog can be destroyed while the search runs, so no member may be touched after the
    // wait before this pointer has been tested.
    QPointer<DialogueRetraitCorrectif> moi(this);
    ++m_recherchesEnCours;
    m_indicateur->show();
    QList<AppCibleCorrectif> resultats;
    try {
        resultats = co_await m_recherche(type, texte);
    } catch (...) {
        // A failure becomes an empty answer and goes on below, so that the count of running
        // searches is still brought down.
        resultats.clear();
    }
    if (!moi)
        co_return;
    // Counted before the kind is compared, so a dropped answer also ends its search. With two
    // searches running, the first to end brings 2 down to 1 and the indicator stays; the second
    // brings it to 0 and hides it.
    if (--m_recherchesEnCours == 0)
        m_indicateur->hide();
    if (type != m_typeCible)
        co_return;
    m_resultats = resultats;
    afficherResultats();
}

void DialogueRetraitCorrectif::afficherResultats()
{
    m_liste->clear();
    for (const AppCibleCorrectif& c : m_resultats) {
        auto* item = new QListWidgetItem(c.nom, m_liste);
        item->setData(Qt::UserRole, c.id);
        // While no target is chosen, m_cible is empty and equals no id, so no row is marked. A
        // chosen target that is in the new results gets its mark back.
        if (c.id == m_cible) {
            item->setSelected(true);
            item->setBackground(QColor(0xDB, 0xEA, 0xFE));
        }
    }
}

// Reports one error at a time, in the order target, amount, note. An amount must be readable,
// finite and above 0, so "0" is refused; a note made of spaces is empty once trimmed.
void DialogueRetraitCorrectif::confirmer()
{
    QString erreur;
    const std::optional<Nombre> montant = lireNombrePoint(m_champMontant->texte().trimmed());
    if (!m_cible)
        erreur = QStringLiteral("Sélectionnez une cible.");
    else if (!montant || !montant->estFini() || !(*montant > Nombre(0)))
        erreur = QStringLiteral("Saisissez un montant valide.");
    else if (notes().isEmpty())
        erreur = QStringLiteral("Une note explicative est obligatoire.");
    if (!erreur.isEmpty()) {
        m_erreur->setText(erreur);
        m_erreur->show();
        return;
    }
    m_montant = *montant;
    accept();
}
