/*
 * Shows exam questions grouped by theme and lets the user search, add, edit, export and import
 * them. The provider watched in construire feeds m_questions, and afficherGroupes rebuilds the
 * whole tree model from that list, the search text and the set of open themes. Search edits only
 * redraw from memory, while saving, exporting and importing go through the repository in
 * coroutines. Those coroutines can outlive the screen, so they hold it in a QPointer and test it
 * before touching it again after a wait.
 */
#include "app/presentation/screens/recrutement/banque_questions_examen_screen.h"

#include <exception>
#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/data/repositories/recrutement/question_examen_repository.h"
#include "app/domain/entities/themes_examen_dealer.h"
#include "app/presentation/providers/recrutement/question_examen_repository_provider.h"
#include "app/presentation/screens/recrutement/dialogue_question_examen.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/bouton_barre.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/export_json_dialog.h"
#include "app/presentation/widgets/dialogues/import_json_dialog.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{

// Question rows carry roleId and roleStatut, group rows carry roleTheme. The delegate and the
// click handler tell the two kinds apart by whether the role they read holds a value.
constexpr int roleId = Qt::UserRole + 1;
constexpr int roleTheme = Qt::UserRole + 2;
constexpr int roleStatut = Qt::UserRole + 3;
constexpr QRgb jaune = 0xFFCA8A04;
// Inclusive threshold: a theme with 15 active questions gets the green badge, one with 14 the
// yellow one.
constexpr int seuilBadgeVert = 15;

// The values are indexes into m_pages, so their order must match the order in which the
// constructor adds the pages.
enum Page { chargement, erreur, contenu };

const QString consigneImport = QStringLiteral(
    "Format attendu : [{\"theme\": \"...\", \"enonce\": \"...\", \"options\": [{\"id\": \"0\", \"texte\": "
    "\"...\"}, ...], \"bonne_reponse_id\": \"0\", \"points\": 1}, ...]");

// A question's row: its statement on one line, cut with an ellipsis, and under it its status in colour.
class DelegueQuestion final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only question rows have a status, so theme rows keep the standard height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.data(roleStatut).isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        // Two text lines plus a margin above and below: with a font height of 16 the row is 2 * 16
        // + 2 * 4 = 40 pixels high. paint places its lines with the same figures, so both must
        // change together.
        return {option.rect.width(), 2 * option.fontMetrics.height() + 2 * marge};
    }

    void paint(QPainter* peintre, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.data(roleStatut).isValid()) {
            QStyledItemDelegate::paint(peintre, option, index);
            return;
        }
        // The style draws the row's background, selection and hover from a copy whose text is
        // emptied; otherwise the statement would appear a second time under the lines painted
        // below.
        QStyleOptionViewItem fond = option;
        initStyleOption(&fond, index);
        fond.text.clear();
        const QWidget* vue = option.widget;
        QStyle* style = vue ? vue->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &fond, peintre, vue);
        const QRect zone = option.rect.adjusted(marge, marge, -marge, -marge);
        const int hauteur = option.fontMetrics.height();
        // Font and pen are changed on a painter shared with the rest of the view, hence the save
        // and restore pair.
        peintre->save();
        peintre->setFont(option.font);
        peintre->setPen(option.palette.color(QPalette::Text));
        peintre->drawText(
            QRect(zone.left(), zone.top(), zone.width(), hauteur), Qt::AlignLeft | Qt::AlignVCenter,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, zone.width()));
        // The status colour comes from the foreground brush that afficherGroupes sets on the item,
        // whereas the statement above uses the palette's text colour.
        peintre->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
        peintre->drawText(QRect(zone.left(), zone.top() + hauteur, zone.width(), hauteur),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(roleStatut).toString());
        peintre->restore();
    }

private:
    static constexpr int marge = 4;
};

// The caller must hand the returned item to a model, which then owns it.
QStandardItem* badge(int actives)
{
    const QColor couleur(actives >= seuilBadgeVert ? CouleursApp::succes : jaune);
    auto* item = new QStandardItem(QString::number(actives) + QStringLiteral(" active(s)"));
    item->setForeground(couleur);
    QColor teinte = couleur;
    // The background is the text colour at an alpha of 40 out of 255, about 16 percent, so the
    // label stays readable on it.
    teinte.setAlpha(40);
    item->setBackground(teinte);
    item->setFont(AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold).police());
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

BanqueQuestionsExamenScreen::BanqueQuestionsExamenScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("banqueQuestionsExamenScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Banque de questions — Examen Dealer"), this);
    connect(boutonBarre(QStringLiteral("exporterJson"), QStringLiteral("telecharger"),
                        QStringLiteral("Exporter en JSON"), barre),
            &QToolButton::clicked, this, [this] { lancerDetache(exporter(), this); });
    connect(boutonBarre(QStringLiteral("importerJson"), QStringLiteral("televerser"),
                        QStringLiteral("Importer en masse (JSON)"), barre),
            &QToolButton::clicked, this, [this] { lancerDetache(ouvrirImport(), this); });
    colonne->addWidget(barre);

    auto* corps = new QWidget(this);
    auto* disposition = new QVBoxLayout(corps);
    disposition->setContentsMargins(16, 16, 16, 16);
    m_recherche = new AppTextField(QStringLiteral("Rechercher"), corps);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->definirIndication(QStringLiteral("Énoncé..."));
    // Filtering works on the questions already in m_questions, so typing does not query the
    // repository.
    connect(m_recherche->saisie(), &QLineEdit::textChanged, this, [this] { afficherGroupes(); });
    disposition->addWidget(m_recherche);
    m_message = texteEcran(QString(), QStringLiteral("messageImport"), AppTextStyles::texteCourant(), corps);
    m_message->hide();
    disposition->addWidget(m_message);
    m_pages = new QStackedWidget(corps);
    disposition->addWidget(m_pages, 1);
    colonne->addWidget(corps, 1);

    // Pages go in as loading, error, list, giving them indexes 0, 1 and 2 as in Page.
    m_pages->addWidget(pageChargement(m_pages));
    m_erreur = texteErreurCentreEcran(QString(), QStringLiteral("erreurQuestions"), m_pages);
    m_pages->addWidget(m_erreur);
    m_modele = new QStandardItemModel(this);
    m_liste = new QTreeView(m_pages);
    m_liste->setObjectName(QStringLiteral("listeQuestions"));
    m_liste->setHeaderHidden(true);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->setTextElideMode(Qt::ElideRight);
    m_liste->setModel(m_modele);
    // The delegate serves the first column only; badges in the second keep the standard painting.
    m_liste->setItemDelegateForColumn(0, new DelegueQuestion(m_liste));
    // The id is read from column 0 of the clicked row, so a click on a theme or its badge yields
    // an empty id and opens nothing. The question is passed on by value, which lets m_questions be
    // replaced while the dialog is open.
    connect(m_liste, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const QString id = index.siblingAtColumn(0).data(roleId).toString();
        for (const AppQuestionExamen& q : std::as_const(m_questions))
            if (!id.isEmpty() && q.id == id) {
                lancerDetache(ouvrirDialogueQuestion(q), this);
                return;
            }
    });
    // The open themes are remembered by name because every redraw destroys the items and their
    // indexes.
    connect(m_liste, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { m_ouverts.insert(index.data(roleTheme).toString()); });
    connect(m_liste, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { m_ouverts.remove(index.data(roleTheme).toString()); });
    m_pages->addWidget(m_liste);

    m_ajouter =
        boutonAjoutFlottant(QStringLiteral("ajouterQuestion"), QStringLiteral("Nouvelle question"), this);
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { lancerDetache(ouvrirDialogueQuestion(std::nullopt), this); });
    // Registered last, since construire uses the pages, error label, model and list created above.
    partie([this](Lecteur& l) { construire(l); });
}

void BanqueQuestionsExamenScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

void BanqueQuestionsExamenScreen::construire(Lecteur& l)
{
    // An error hides the list only when there is no data at all; if earlier data is still present
    // alongside the error, the list stays on screen.
    const auto questions = l.watch(toutesLesQuestionsExamenProvider);
    // An unreadable list says so rather than waiting for ever.
    if (questions.aErreur() && !questions.aDonnee()) {
        m_erreur->setText(QStringLiteral("Erreur : ") + texteErreur(questions.exception()));
        m_pages->setCurrentIndex(Page::erreur);
        return;
    }
    if (!questions.valeur()) {
        m_pages->setCurrentIndex(Page::chargement);
        return;
    }
    // The list must be stored before the redraw, because afficherGroupes reads m_questions and
    // takes no argument.
    m_questions = *questions.valeur();
    afficherGroupes();
    m_pages->setCurrentIndex(Page::contenu);
}

// Rebuilds every group from scratch, then reopens those the user had open. A question whose theme
// is not in themesExamenDealer() gets no row and is not counted.
void BanqueQuestionsExamenScreen::afficherGroupes()
{
    const QString terme = m_recherche->texte().toLower();
    // This copy is needed because setExpanded below can trigger the expanded and collapsed
    // handlers, which edit m_ouverts during the redraw.
    const QSet<QString> ouverts = m_ouverts;
    m_modele->clear();
    for (const QString& theme : themesExamenDealer()) {
        int actives = 0;
        auto* groupe = new QStandardItem(theme);
        groupe->setData(theme, roleTheme);
        groupe->setFont(AppTextStyles::texteCourant().avecGraisse(QFont::DemiBold).police());
        for (const AppQuestionExamen& q : std::as_const(m_questions)) {
            if (q.theme != theme)
                continue;
            // Counting comes before the search filter, so the badge describes the whole theme.
            // With 20 questions, 16 of them active and 3 matching the search, the group shows 3
            // rows and a green "16 active(s)".
            if (q.actif)
                ++actives;
            if (!terme.isEmpty() && !q.enonce.toLower().contains(terme))
                continue;
            // simplified() folds line breaks and runs of spaces, as the delegate paints the
            // statement on a single line; the tooltip keeps the full text.
            auto* ligne = new QStandardItem(q.enonce.simplified());
            ligne->setData(q.id, roleId);
            ligne->setToolTip(q.enonce);
            ligne->setData(q.actif ? QStringLiteral("Active") : QStringLiteral("Inactive"), roleStatut);
            ligne->setForeground(QColor(q.actif ? CouleursApp::succes : CouleursApp::erreur));
            groupe->appendRow(ligne);
        }
        m_modele->appendRow({groupe, badge(actives)});
    }
    // clear() also removed the columns. Setting two here guarantees that section 0 exists for the
    // header calls below, even if no theme added a row.
    m_modele->setColumnCount(2);
    for (int r = 0; r < m_modele->rowCount(); ++r) {
        const QModelIndex index = m_modele->index(r, 0);
        m_liste->setExpanded(index, ouverts.contains(index.data(roleTheme).toString()));
    }
    // Puts back the set as it was before the redraw, so a theme left without matches by a search
    // is still remembered as open when the search is cleared.
    m_ouverts = ouverts;
    m_liste->header()->setStretchLastSection(false);
    m_liste->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_liste->resizeColumnToContents(1);
}

// Serves both cases: with a question in existant it edits that one, with nullopt it creates a new
// one. The parameter is taken by value so that it lives in the coroutine across the waits.
QCoro::Task<> BanqueQuestionsExamenScreen::ouvrirDialogueQuestion(std::optional<AppQuestionExamen> existant)
{
    // One dialog at a time: a second click while a dialog is still a child of the screen does
    // nothing.
    if (findChild<DialogueQuestionExamen*>())
        co_return;
    QPointer<BanqueQuestionsExamenScreen> moi(this);
    // The dialog is a child of the screen and can be destroyed with it during the wait, so both
    // pointers are checked afterwards.
    QPointer<DialogueQuestionExamen> dialogue = new DialogueQuestionExamen(existant, this);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The input is copied out before the dialog is scheduled for deletion, on acceptance and on
    // cancellation alike.
    const AppQuestionExamen saisie = dialogue->saisie();
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;
    const auto depot = conteneur().lire(questionExamenRepositoryProvider);
    try {
        // An edit keeps the id of the original question, not one taken from the dialog. Creation
        // passes neither an id nor the active flag.
        if (existant)
            co_await depot->modifierQuestion(saisie.actif, saisie.bonneReponseId, saisie.enonce,
                                             saisie.options, saisie.points, existant->id, saisie.theme);
        else
            co_await depot->creerQuestion(saisie.bonneReponseId, saisie.enonce, saisie.options, saisie.points,
                                          saisie.theme);
    } catch (...) {
        const std::exception_ptr echec = std::current_exception();
        if (moi)
            afficherMessage(this, QStringLiteral("Erreur : ") + texteErreur(echec),
                            BarreMessage::Genre::Erreur);
    }
}

// Takes the first list the repository's stream delivers, not m_questions, so the export does not
// depend on what the screen has loaded or on the search filter.
QCoro::Task<> BanqueQuestionsExamenScreen::exporter()
{
    QPointer<BanqueQuestionsExamenScreen> moi(this);
    const auto depot = conteneur().lire(questionExamenRepositoryProvider);
    QList<Carte> elements;
    try {
        // The stream is a named local so that it lives until its first value has arrived.
        const Flux<QList<AppQuestionExamen>> flux = depot->ecouterToutesLesQuestions();
        QCoro::Task<QList<AppQuestionExamen>> premier = flux.premier();
        QList<AppQuestionExamen> questions = co_await std::move(premier);
        trierPourExport(questions);
        // Conversion happens inside the try block, so a failure there is reported like a failed
        // read and no dialog opens.
        for (const AppQuestionExamen& q : std::as_const(questions))
            elements.append(q.versJson());
    } catch (...) {
        const std::exception_ptr echec = std::current_exception();
        if (moi)
            afficherMessage(this, QStringLiteral("Export impossible : ") + texteErreur(echec),
                            BarreMessage::Genre::Erreur);
        co_return;
    }
    if (!moi)
        co_return;
    const QString nomFichier = QStringLiteral("questions_examen_dealer.json");
    const QString titre = QStringLiteral("Exporter les questions (JSON)");
    const std::optional<QString> avertissement =
        QStringLiteral("Ce fichier contient les bonnes réponses : ne le partagez avec aucun candidat.");
    co_await ouvrirDialogueExportJson(this, elements, nomFichier, titre, avertissement);
}

QCoro::Task<> BanqueQuestionsExamenScreen::ouvrirImport()
{
    QPointer<BanqueQuestionsExamenScreen> moi(this);
    const auto depot = conteneur().lire(questionExamenRepositoryProvider);
    // The callback captures its own copy of depot and nothing of the screen, so it does not rely
    // on the screen being alive when the dialog calls it. The int result of the repository call is
    // passed on to the dialog.
    const std::function<QCoro::Task<int>(QList<Carte>)> importer = [depot](QList<Carte> elements) {
        return depot->importerQuestions(std::move(elements));
    };
    // Writes the import's message above the list, where it stays until another message replaces
    // it. The guard covers a call made after the screen is gone.
    const std::function<void(QString)> montrer = [moi](QString texte) {
        if (!moi)
            return;
        moi->m_message->setText(texte);
        moi->m_message->show();
    };
    const QString titre = QStringLiteral("Importer des questions (JSON)");
    co_await ouvrirDialogueImportJson(this, consigneImport, importer, montrer, titre);
}
