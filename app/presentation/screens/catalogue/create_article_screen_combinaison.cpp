// The article form's combination settings: rental, package, components and their live cost.
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/repositories/catalogue/article_repository.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/screens/catalogue/create_article_screen.h"
#include "app/presentation/screens/catalogue/dialogues_formulaire_article.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{
// Rounds halves away from zero, so 2.5 gives "3" and -2.5 gives "-3". The 'f' format keeps large
// amounts out of exponent notation.
QString entier(double x)
{
    return QString::number(std::round(x), 'f', 0);
}

// A quantity that is not stored as a number counts as 0, so the row and the package total can
// still be drawn.
Nombre quantite(const Carte& composant)
{
    const Valeur q = composant.valeur(QStringLiteral("quantite"));
    return q.estNombre() ? Nombre::depuisValeur(q) : Nombre(0);
}
} // namespace

// Translates the stored unit code into the word to display, in the singular or the plural.
QString CreateArticleScreen::libelleUniteDuree(const QString& unite, bool pluriel)
{
    if (unite == QLatin1String("heure"))
        return pluriel ? QStringLiteral("heures") : QStringLiteral("heure");
    if (unite == QLatin1String("jour"))
        return pluriel ? QStringLiteral("jours") : QStringLiteral("jour");
    if (unite == QLatin1String("semaine"))
        return pluriel ? QStringLiteral("semaines") : QStringLiteral("semaine");
    // "mois" ends here on purpose of its spelling, which is the same in the singular and the
    // plural. An unknown code is shown as it is.
    return unite;
}

// Searches the candidates and falls back on the id itself, so a component whose article is no
// longer among them still has a visible row.
QString CreateArticleScreen::nomArticle(const QString& id) const
{
    for (const ArticlesTableData& a : m_articlesCandidats)
        if (a.id == id)
            return a.nom;
    return id;
}

// Computes cost and margin afresh from the current candidates and components; nothing is cached,
// so a change in either list shows at the next call.
AppResultatPrfCombinaison CreateArticleScreen::prfCalcule() const
{
    const std::optional<ResultatTva> apercu = apercuTva();
    // The margin is measured against the price before tax. When there is no VAT preview the typed
    // price is taken as it stands, and an unreadable one counts as 0.
    const Nombre prix = apercu ? Nombre(apercu->ht) : lireNombreSaisi(m_prix->texte()).value_or(Nombre(0));
    return calculerPrfCombinaison(m_articlesCandidats, m_composants, prix);
}

// Builds the rental and package choices and an empty component list, which mettreAJourComposants()
// fills later. The boxes and the unit get their initial values before their signals are connected,
// so the construction itself does not trigger a refresh of widgets that may not exist yet.
void CreateArticleScreen::construireCombinaison(QVBoxLayout* colonne, QWidget* parent)
{
    m_caseLocation = new QCheckBox(QStringLiteral("Article de location"), parent);
    m_caseLocation->setObjectName(QStringLiteral("caseLocation"));
    m_caseLocation->setChecked(m_estLocation);
    colonne->addWidget(m_caseLocation);
    m_ligneDureeLocation = new QWidget(parent);
    auto* ligne = new QHBoxLayout(m_ligneDureeLocation);
    ligne->setContentsMargins(0, 0, 0, 0);
    m_dureeLocation->setParent(m_ligneDureeLocation);
    ligne->addWidget(m_dureeLocation, 1);
    // champChoix() stores the combo box it creates through the pointer to m_choixUniteDuree, so
    // this call must come before the lines that use that member.
    ligne->addWidget(champChoix(QStringLiteral("Unité"), QStringLiteral("choixUniteDuree"),
                                {{QStringLiteral("Heure(s)"), QStringLiteral("heure")},
                                 {QStringLiteral("Jour(s)"), QStringLiteral("jour")},
                                 {QStringLiteral("Semaine(s)"), QStringLiteral("semaine")},
                                 {QStringLiteral("Mois"), QStringLiteral("mois")}},
                                &m_choixUniteDuree, m_ligneDureeLocation),
                     1);
    // findData() gives -1 for a code missing from the list, which would leave the box without a
    // selection; the maximum turns it into 0, the hour.
    m_choixUniteDuree->setCurrentIndex(std::max(0, m_choixUniteDuree->findData(m_uniteDureeLocation)));
    connect(m_choixUniteDuree, &QComboBox::currentIndexChanged, this, [this] {
        m_uniteDureeLocation = m_choixUniteDuree->currentData().toString();
        mettreAJourPanneaux();
    });
    colonne->addWidget(m_ligneDureeLocation);
    m_caseForfait = new QCheckBox(QStringLiteral("Article de forfait"), parent);
    m_caseForfait->setObjectName(QStringLiteral("caseForfait"));
    m_caseForfait->setChecked(m_estForfait);
    colonne->addWidget(m_caseForfait);
    // Unchecking the other box fires its own handler, which clears m_estForfait. This cannot loop,
    // since a handler touches the other box only when its own has just been checked.
    connect(m_caseLocation, &QCheckBox::toggled, this, [this](bool coche) {
        m_estLocation = coche;
        if (coche)
            m_caseForfait->setChecked(false);
        mettreAJour();
    });
    // Mirror of the rental handler: checking the package clears m_estLocation through the other
    // box's signal.
    connect(m_caseForfait, &QCheckBox::toggled, this, [this](bool coche) {
        m_estForfait = coche;
        if (coche)
            m_caseLocation->setChecked(false);
        mettreAJour();
    });
    m_panneauForfait = texteFormulaire(QString(), QStringLiteral("panneauForfait"), parent);
    colonne->addWidget(m_panneauForfait);
    colonne->addWidget(titreSection(QStringLiteral("Composants"), parent));
    // Created without a parent; addLayout() on the next line makes the column its owner. The
    // pointer is kept because the rows are replaced at each refresh.
    m_listeComposants = new QVBoxLayout;
    colonne->addLayout(m_listeComposants);
    auto* ajouter = new QPushButton(QStringLiteral("Ajouter un composant"), parent);
    ajouter->setObjectName(QStringLiteral("ajouterComposant"));
    connect(ajouter, &QPushButton::clicked, this,
            [this] { lancerDetache(ouvrirDialogueComposant(std::nullopt), this); });
    m_ajouterComposant = ajouter;
    colonne->addWidget(ajouter, 0, Qt::AlignLeft);
}

// Puts the cost labels in a block of their own. They start empty: mettreAJourComposants() writes
// them and decides whether they are visible, according to the user's permission.
void CreateArticleScreen::construireCoutCombinaison(QVBoxLayout* colonne, QWidget* parent)
{
    m_blocCout = new QWidget(parent);
    auto* cout = new QVBoxLayout(m_blocCout);
    cout->setContentsMargins(0, 0, 0, 0);
    cout->addWidget(
        texteFormulaire(QStringLiteral("PRF et marge, calculés en direct à partir du coût actuel des "
                                       "composants (jamais une valeur figée) :"),
                        QString(), m_blocCout));
    m_coutCombinaison = texteFormulaire(QString(), QStringLiteral("coutCombinaison"), m_blocCout);
    cout->addWidget(m_coutCombinaison);
    m_introuvables = texteFormulaire(QString(), QStringLiteral("composantsIntrouvables"), m_blocCout);
    appliquerStyleTexte(m_introuvables,
                        AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    cout->addWidget(m_introuvables);
    colonne->addWidget(m_blocCout);
}

// Redraws the component rows, then the add button, the package text and the cost, in that order.
// It reads widgets made by construireCombinaison() and construireCoutCombinaison(), so both must
// have run before the first call.
void CreateArticleScreen::mettreAJourComposants()
{
    // The rows are rebuilt from nothing because their buttons capture an index; after a removal
    // the old buttons would point at the wrong component.
    viderDisposition(m_listeComposants);
    QWidget* parent = m_essentielsCombinaison;
    if (m_composants.isEmpty())
        m_listeComposants->addWidget(
            texteFormulaire(QStringLiteral("Aucun composant ajouté. Au moins un composant est obligatoire."),
                            QStringLiteral("aucunComposant"), parent));
    for (int i = 0; i < m_composants.size(); ++i) {
        const Carte& c = m_composants.at(i);
        auto* ligne = new QWidget(parent);
        ligne->setObjectName(QStringLiteral("composant"));
        auto* disposition = new QHBoxLayout(ligne);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(
            texteFormulaire(nomArticle(c.valeur(QStringLiteral("article_id")).versTexte()) +
                                QStringLiteral(" — qté ") + quantite(c).texte(),
                            QStringLiteral("texteComposant"), ligne),
            1);
        auto* modifier = new QPushButton(QStringLiteral("Modifier"), ligne);
        modifier->setObjectName(QStringLiteral("modifierComposant"));
        // The index is captured by value: i belongs to the loop and is gone when the button is
        // clicked.
        connect(modifier, &QPushButton::clicked, this,
                [this, i] { lancerDetache(ouvrirDialogueComposant(i), this); });
        disposition->addWidget(modifier);
        auto* supprimer = new QPushButton(QStringLiteral("Supprimer"), ligne);
        supprimer->setObjectName(QStringLiteral("supprimerComposant"));
        connect(supprimer, &QPushButton::clicked, this, [this, i] { supprimerComposant(i); });
        disposition->addWidget(supprimer);
        m_listeComposants->addWidget(ligne);
    }
    // A package takes a single component, so adding stops at the first. If the package box is
    // checked with two components present, both rows stay and verifier() refuses the save until
    // one is removed.
    m_ajouterComposant->setVisible(!(m_estForfait && !m_composants.isEmpty()));

    if (m_composants.isEmpty()) {
        m_panneauForfait->setText(QStringLiteral(
            "Ajoutez le service à répéter, avec le nombre de séances (champ \"Quantité\" du composant)."));
    } else {
        // The package text relies on the first component alone, as a valid package has no other.
        const Carte& premier = m_composants.first();
        const QString id = premier.valeur(QStringLiteral("article_id")).versTexte();
        // Points into m_articlesCandidats, which must therefore stay unchanged until the text
        // below is built.
        const ArticlesTableData* article = nullptr;
        for (const ArticlesTableData& a : m_articlesCandidats)
            if (a.id == id)
                article = &a;
        if (!article) {
            m_panneauForfait->setText(QStringLiteral("Composant introuvable."));
        } else {
            const Nombre n = quantite(premier);
            // Compares buying the sessions one by one with the package price. With a service at
            // 5000, 10 sessions and a package at 45000, u is 50000, p is 45000 and the gap shown
            // is 5000. A package dearer than its sessions gives a negative gap.
            const double u = article->prixVenteHt * n.versReel();
            const double p = lireNombreSaisi(m_prix->texte()).value_or(Nombre(0)).versReel();
            QString texte = QStringLiteral("Prix unitaire × %1 séances = %2 — Prix de ce forfait : %3")
                                .arg(n.texte(), entier(u), entier(p));
            // Without a positive total, for example with a quantity of 0, there is nothing to
            // compare with and the gap is left out.
            if (u > 0)
                texte += QStringLiteral(" (écart : %1)").arg(entier(u - p));
            m_panneauForfait->setText(texte);
        }
    }

    // Costs reveal purchase prices, so without this permission the method stops before computing
    // or writing them.
    const bool voirPrix = permis(QStringLiteral("voir_prix_achat_prp"), QStringLiteral("stock"));
    m_coutCombinaison->setVisible(voirPrix);
    // Hidden first, so that the two early returns below do not leave an old list of missing
    // components on screen.
    m_introuvables->setVisible(false);
    if (!voirPrix)
        return;
    if (m_composants.isEmpty()) {
        m_coutCombinaison->setText(QStringLiteral("PRF : 0 — ajoutez au moins un composant."));
        return;
    }
    // Reached with at least one component and the permission granted; both amounts are shown with
    // two decimals.
    const AppResultatPrfCombinaison prf = prfCalcule();
    m_coutCombinaison->setText(
        QStringLiteral("PRF : %1\nMarge : %2")
            .arg(QString::number(prf.prf.versReel(), 'f', 2), QString::number(prf.marge.versReel(), 'f', 2)));
    m_introuvables->setText(QStringLiteral("Composants introuvables : ") +
                            prf.idsIntrouvables.join(QStringLiteral(", ")));
    // The text is written even when no id is missing; visibility alone decides whether the user
    // sees it.
    m_introuvables->setVisible(!prf.idsIntrouvables.isEmpty());
}

// Replaces the candidates with the lines that may be components. Leaving out combinations prevents
// nesting one in another, and leaving out the edited article prevents it from containing itself.
void CreateArticleScreen::retenirCandidats(const QList<ArticlesTableData>& lignes)
{
    // Empty for a new article, in which case no line is excluded by its id.
    const QString exclu = m_article ? m_article->id : QString();
    m_articlesCandidats.clear();
    for (const ArticlesTableData& l : lignes)
        if ((l.type == QLatin1String("physique") || l.type == QLatin1String("service")) &&
            (exclu.isEmpty() || l.id != exclu))
            m_articlesCandidats.append(l);
    // Names, package text and costs are looked up in the candidates, so the panels are refreshed
    // with the new list.
    mettreAJourPanneaux();
}

// Reads the candidates again, builds the choices, waits for the dialog and stores its result in
// m_composants. The screen can be closed during either wait, hence the checks on moi before a
// member is touched.
QCoro::Task<> CreateArticleScreen::ouvrirDialogueComposant(std::optional<int> indexAModifier)
{
    // A second click during the read is ignored; otherwise two reads would end in two dialogs.
    if (m_lectureCandidats)
        co_return;
    // Becomes null when the screen is destroyed, whereas this would be left dangling after a wait.
    QPointer<CreateArticleScreen> moi(this);
    // The candidates as stored at the click: an article written since the last change followed counts.
    m_lectureCandidats = true;
    try {
        // premier() turns the followed stream into a single read, the first list it delivers.
        QCoro::Task<QList<ArticlesTableData>> lecture =
            conteneur().lire(articleRepositoryProvider)->ecouterArticlesAdaptatif(m_boutiqueId).premier();
        const QList<ArticlesTableData> lignes = co_await std::move(lecture);
        if (!moi)
            co_return;
        retenirCandidats(lignes);
    } catch (...) {
        // A failed read is not fatal: the dialog opens with the candidates kept from before.
        if (!moi)
            co_return;
    }
    // Both success and failure of the read come through here. The returns above skip it only when
    // the screen, and the flag with it, is gone.
    m_lectureCandidats = false;
    QList<SearchSelectItem> choix;
    for (const ArticlesTableData& a : m_articlesCandidats) {
        const bool service = a.type == QLatin1String("service");
        // Offers a package services only, in line with the rule that verifier() applies on saving.
        if (m_estForfait && !service)
            continue;
        QString libelle = a.nom + QStringLiteral(" (") +
                          (service ? QStringLiteral("Service") : QStringLiteral("Produit")) +
                          QLatin1Char(')');
        if (a.codeBarre && !a.codeBarre->isEmpty())
            libelle += QStringLiteral(" — ") + *a.codeBarre;
        choix.append({a.id, libelle});
    }
    // An empty dialog would be of no use, so the reason goes to the form's error, worded for a
    // package or for an ordinary combination.
    if (choix.isEmpty()) {
        m_erreur =
            m_estForfait
                ? QStringLiteral("Aucun service disponible pour composer ce forfait. Créez-en un d'abord.")
                : QStringLiteral("Aucun produit physique ou service disponible à ajouter comme "
                                 "composant. Créez-en un d'abord.");
        mettreAJour();
        co_return;
    }
    // The dialog receives a copy of the entry, so cancelling leaves m_composants as it was.
    const std::optional<Carte> entree =
        indexAModifier ? std::optional<Carte>(m_composants.at(*indexAModifier)) : std::nullopt;
    // The dialog is a child of the screen and can be destroyed with it during the wait; the
    // QPointer makes that visible.
    QPointer<DialogueComposant> dialogue = new DialogueComposant(entree, choix, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    if (!moi || !dialogue)
        co_return;
    // Deletion is deferred to the event loop, so resultat() can still be read below.
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;
    // The index is checked again after the wait. If the list has shrunk, say to two entries for an
    // index of 2, the result is appended instead of written out of range.
    if (indexAModifier && *indexAModifier < m_composants.size())
        m_composants[*indexAModifier] = dialogue->resultat();
    else
        m_composants.append(dialogue->resultat());
    mettreAJour();
}

// Ignores an index outside the list. Removing entry 0 of three moves the others to 0 and 1, so a
// refresh must follow for their buttons to hold the right index.
void CreateArticleScreen::supprimerComposant(int index)
{
    if (index < 0 || index >= m_composants.size())
        return;
    m_composants.removeAt(index);
    mettreAJour();
}
