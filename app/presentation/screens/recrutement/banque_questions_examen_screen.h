#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QSet>

#include "app/data/models/recrutement/app_question_examen.h"
#include "platform/state/vue_observatrice.h"

class AppTextField;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

// The exam question bank (/admin/banque-questions): "exporterJson" and "importerJson" in the bar,
// "recherche", "messageImport", then "listeQuestions": one group per exam theme, closed at first, its
// badge "N active(s)" in the second column, each row a matching statement with "Active"/"Inactive" under it;
// or "erreurQuestions" when the list cannot be read. "ajouterQuestion" and a row open the question dialog.
class BanqueQuestionsExamenScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BanqueQuestionsExamenScreen)

public:
    explicit BanqueQuestionsExamenScreen(Conteneur& conteneur, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l);
    void afficherGroupes();
    QCoro::Task<> ouvrirDialogueQuestion(std::optional<AppQuestionExamen> existant);
    QCoro::Task<> exporter();
    QCoro::Task<> ouvrirImport();

    QStackedWidget* m_pages = nullptr;
    QLabel* m_erreur = nullptr;
    AppTextField* m_recherche = nullptr;
    QLabel* m_message = nullptr;
    QTreeView* m_liste = nullptr;
    QStandardItemModel* m_modele = nullptr;
    QPushButton* m_ajouter = nullptr;
    QList<AppQuestionExamen> m_questions;
    QSet<QString> m_ouverts; // themes the user opened
};
