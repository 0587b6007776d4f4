/*
 * Runs a multi-select dialog over either a fixed list filtered as the user types or the answers of
 * an asynchronous search. The selection lives in m_selection, not in the list widget: rendre()
 * rebuilds the rows from it, and basculer() changes it and schedules a new rendering. In search
 * mode a keystroke restarts the delay, whose expiry leads to lancerRecherche() and then
 * rechercher(), where the request number decides whether the answer still counts.
 * choisirValeursCiblage() wraps this in one awaitable call that opens the dialog, waits and
 * returns the result.
 */
#include "app/presentation/widgets/forfaits/selecteur_ciblage_dialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/utils/texte/recherche_differee.h"
#include "app/core/utils/texte/text_normalization.h"
#include "app/domain/entities/identifiants_ciblage.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{
constexpr int roleId = Qt::UserRole;
constexpr int roleSousTitre = Qt::UserRole + 1;
constexpr int roleNom = Qt::UserRole + 2;

QLabel* texteDiscret(const QString& nom, const QString& texte, QWidget* parent)
{
    auto* libelle = new QLabel(texte, parent);
    libelle->setObjectName(nom);
    libelle->setWordWrap(true);
    appliquerStyleTexte(libelle, AppTextStyles::texteLeger());
    return libelle;
}
} // namespace

SelecteurCiblageDialog::SelecteurCiblageDialog(OptionsSelecteurCiblage options, QWidget* parent)
    : QDialog(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("selecteurCiblage"));
    setWindowTitle(m_options.titre);
    resize(460, 560);
    // Duplicates are dropped while the order is kept, so [a, b, a] becomes [a, b]. Each id gets a
    // label now, from the callback if there is one.
    for (const QString& id : std::as_const(m_options.selectionInitiale)) {
        if (m_selection.contains(id))
            continue;
        m_selection.append(id);
        m_libelles.insert(id, m_options.libelle ? m_options.libelle(id) : libelleIntrouvable(id));
    }
    // Done after the loop above so that the name of a local choice replaces the label found there
    // for the same id.
    for (const ChoixCiblage& choix : std::as_const(m_options.choixLocaux))
        m_libelles.insert(choix.id, choix.nom);

    auto* colonne = new QVBoxLayout(this);
    ajouterTitreDialogue(this, colonne);
    // The buttons go in first so that Enter in the search field does not validate.
    auto* pied = new QVBoxLayout;
    ajouterBoutonsDialogue(this, pied, QStringLiteral("Valider"), [this] { valider(); });

    m_saisie = new QLineEdit(this);
    m_saisie->setObjectName(QStringLiteral("rechercheCiblage"));
    m_saisie->setPlaceholderText(modeRecherche() ? QStringLiteral("Début du nom de la boutique…")
                                                 : QStringLiteral("Rechercher…"));
    m_saisie->addAction(iconeApp(QStringLiteral("recherche"), QColor(CouleursApp::texteEstompe)),
                        QLineEdit::LeadingPosition);
    colonne->addWidget(m_saisie);
    if (modeRecherche())
        colonne->addWidget(
            texteDiscret(QStringLiteral("aideRecherche"),
                         QStringLiteral("Recherche par début de nom, 20 résultats au maximum."), this));
    if (m_options.avis)
        colonne->addWidget(texteDiscret(QStringLiteral("avisCiblage"), *m_options.avis, this));
    m_enCours = new QProgressBar(this);
    m_enCours->setObjectName(QStringLiteral("rechercheEnCours"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    m_enCours->setRange(0, 0);
    m_enCours->setTextVisible(false);
    m_enCours->setFixedHeight(3);
    m_enCours->hide();
    colonne->addWidget(m_enCours);
    m_erreurRecherche = libelleErreur(QStringLiteral("erreurRecherche"), this);
    colonne->addWidget(m_erreurRecherche);
    m_liste = new QListWidget(this);
    m_liste->setObjectName(QStringLiteral("elementsCiblage"));
    m_liste->setSelectionMode(QAbstractItemView::NoSelection);
    colonne->addWidget(m_liste, 1);
    m_vide = new QLabel(this);
    m_vide->setObjectName(QStringLiteral("aucunElementCiblage"));
    m_vide->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(m_vide, AppTextStyles::texteCourant());
    colonne->addWidget(m_vide, 1);
    colonne->addLayout(pied);

    m_differee = new RechercheDifferee(this);
    connect(m_differee, &RechercheDifferee::echue, this, &SelecteurCiblageDialog::lancerRecherche);
    connect(m_saisie, &QLineEdit::textChanged, this, [this] {
        if (modeRecherche())
            m_differee->relancer();
        else
            rendre();
    });
    connect(m_liste, &QListWidget::itemClicked, this, &SelecteurCiblageDialog::basculer);
    connect(m_liste, &QListWidget::itemActivated, this, &SelecteurCiblageDialog::basculer);
    // The first rendering has to come last, because it uses the field, the list and the labels
    // created above.
    rendre();
}

SelecteurCiblageDialog::~SelecteurCiblageDialog() = default;

// Accepting and rejecting both end here. The flag makes rechercher() discard an answer that
// arrives after closing, and the pending delay is cancelled so that it starts no search on a
// closed dialog.
void SelecteurCiblageDialog::done(int code)
{
    m_ferme = true;
    m_differee->annuler();
    QDialog::done(code);
}

QString SelecteurCiblageDialog::libelleSelectionne(const QString& id) const
{
    const auto trouve = m_libelles.constFind(id);
    return trouve != m_libelles.cend() ? *trouve : libelleIntrouvable(id);
}

// The first entry added for an id wins. In search mode the ticked ids come first, so they stay
// visible whatever the answer: selection [a] with results [b, a] gives a, b. In local mode only
// ticked ids missing from the local choices are put on top, unfiltered; a ticked local choice
// keeps its place and can be hidden by the filter while remaining selected.
QList<SelecteurCiblageDialog::Element> SelecteurCiblageDialog::elements() const
{
    const QString requete = textNormalization::normaliserPourRecherche(m_saisie->text());
    QList<Element> liste;
    QSet<QString> vus;
    const auto ajouter = [&liste, &vus](Element element) {
        if (!vus.contains(element.id)) {
            vus.insert(element.id);
            liste.append(std::move(element));
        }
    };
    QSet<QString> locaux;
    for (const ChoixCiblage& choix : std::as_const(m_options.choixLocaux))
        locaux.insert(choix.id);
    for (const QString& id : m_selection)
        if (modeRecherche() || !locaux.contains(id))
            ajouter({id, libelleSelectionne(id), std::nullopt});
    if (modeRecherche()) {
        for (const ChoixCiblage& choix : m_resultats)
            ajouter({choix.id, choix.nom, choix.idCourt});
        return liste;
    }
    for (const ChoixCiblage& choix : std::as_const(m_options.choixLocaux))
        if (requete.isEmpty() || textNormalization::normaliserPourRecherche(choix.nom).contains(requete))
            ajouter({choix.id, choix.nom, choix.idCourt});
    return liste;
}

void SelecteurCiblageDialog::rendre()
{
    // Cleared first, so a rendering already queued by planifierRendu() finds nothing left to do.
    m_renduPrevu = false;
    m_enCours->setVisible(m_recherche);
    m_erreurRecherche->setText(m_erreur.value_or(QString()));
    m_erreurRecherche->setVisible(m_erreur.has_value());
    // Clearing the list loses the scroll position; it is restored after the rows are rebuilt, so
    // ticking a row does not make the list jump.
    const int defilement = m_liste->verticalScrollBar()->value();
    m_liste->clear();
    for (const Element& element : elements()) {
        const bool ailleurs = m_options.autreListe.contains(element.id);
        const QString sousTitre =
            ailleurs ? QStringLiteral("Déjà dans l'autre liste") : element.idCourt.value_or(QString());
        auto* ligne = new QListWidgetItem(
            sousTitre.isEmpty() ? element.nom : element.nom + QLatin1Char('\n') + sousTitre, m_liste);
        ligne->setData(roleId, element.id);
        // The name is stored on its own because the displayed text may also hold a subtitle after
        // a line break; basculer() reads it back as the label.
        ligne->setData(roleNom, element.nom);
        ligne->setData(roleSousTitre, sousTitre);
        ligne->setData(Qt::CheckStateRole, m_selection.contains(element.id) ? Qt::Checked : Qt::Unchecked);
        // Without Qt::ItemIsUserCheckable the view does not toggle the box itself, which leaves
        // basculer() as the one place where a tick changes.
        ligne->setFlags(ailleurs ? Qt::NoItemFlags : Qt::ItemIsEnabled);
    }
    m_liste->verticalScrollBar()->setValue(defilement);
    const bool vide = m_liste->count() == 0;
    m_vide->setText(modeRecherche() ? QStringLiteral("Tapez le début d'un nom.")
                                    : QStringLiteral("Aucun résultat."));
    m_vide->setVisible(vide);
    m_liste->setVisible(!vide);
}

void SelecteurCiblageDialog::planifierRendu()
{
    // A click's row must outlive its signal: the rows are rebuilt from the event loop.
    if (m_renduPrevu)
        return;
    m_renduPrevu = true;
    QTimer::singleShot(0, this, [this] {
        if (m_renduPrevu)
            rendre();
    });
}

// Ticking appends, so the order follows the clicks: from [a, b], unticking a and ticking it again
// gives [b, a].
void SelecteurCiblageDialog::basculer(QListWidgetItem* ligne)
{
    if (!ligne || !ligne->flags().testFlag(Qt::ItemIsEnabled))
        return;
    const QString id = ligne->data(roleId).toString();
    if (m_selection.contains(id)) {
        m_selection.removeAll(id);
    } else {
        m_selection.append(id);
        m_libelles.insert(id, ligne->data(roleNom).toString());
    }
    planifierRendu();
}

void SelecteurCiblageDialog::lancerRecherche()
{
    const QString texte = m_saisie->text().trimmed();
    if (texte.isEmpty()) {
        // An answer still on its way no longer belongs to the field.
        m_differee->nouvelleRequete();
        m_resultats.clear();
        m_erreur.reset();
        m_recherche = false;
        rendre();
        return;
    }
    // Taking a new number makes the answers to earlier requests outdated. The previous results
    // stay listed under the busy bar until the new answer arrives.
    const quint64 numero = m_differee->nouvelleRequete();
    m_recherche = true;
    rendre();
    lancerDetache(rechercher(texte, numero), this);
}

// The text is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> SelecteurCiblageDialog::rechercher(QString texte, quint64 numero)
{
    QPointer<SelecteurCiblageDialog> moi(this);
    // Copied so that the function and its captures survive the wait even if the dialog is
    // destroyed meanwhile.
    const auto fonction = m_options.rechercher;
    std::optional<QList<ChoixCiblage>> trouves;
    try {
        QCoro::Task<QList<ChoixCiblage>> recherche = fonction(texte);
        trouves = co_await std::move(recherche);
    } catch (const std::exception&) {
        trouves.reset();
    }
    // The pointer is tested first since the other checks read the dialog. An outdated answer
    // leaves m_recherche alone: the busy bar then belongs to the newer request.
    if (!moi || moi->m_ferme || !moi->m_differee->estCourante(numero))
        co_return;
    if (trouves) {
        moi->m_resultats = *trouves;
        for (const ChoixCiblage& choix : std::as_const(*trouves))
            moi->m_libelles.insert(choix.id, choix.nom);
        moi->m_erreur.reset();
    } else {
        // The earlier results are kept, so the error appears above the rows already shown.
        moi->m_erreur = QStringLiteral("Recherche impossible pour le moment.");
    }
    moi->m_recherche = false;
    moi->rendre();
}

void SelecteurCiblageDialog::valider()
{
    ResultatSelection resultat{.ids = m_selection, .libelles = {}};
    for (const QString& id : std::as_const(m_selection))
        resultat.libelles.insert(id, libelleSelectionne(id));
    // Stored before accept(), which closes the dialog and lets the waiting caller read it.
    m_resultat = std::move(resultat);
    accept();
}

QCoro::Task<std::optional<ResultatSelection>> choisirValeursCiblage(QWidget* parent,
                                                                    OptionsSelecteurCiblage options)
{
    QPointer<SelecteurCiblageDialog> dialogue = new SelecteurCiblageDialog(std::move(options), parent);
    const int fin = co_await ouvrirEtAttendre(dialogue);
    // The parent may have destroyed the dialog during the wait; that counts as no choice.
    if (!dialogue)
        co_return std::nullopt;
    // Copied out, because resultat() returns a reference into the dialog about to be deleted.
    const std::optional<ResultatSelection> resultat =
        fin == QDialog::Accepted ? dialogue->resultat() : std::nullopt;
    dialogue->deleteLater();
    co_return resultat;
}
