#pragma once

#include <QList>

#include "app/core/models/app_article_aide.h"
#include "platform/state/conteneur.h"

// The help articles as the help-centre screens watch them; released when no view watches them.
extern const ProviderFlux<QList<AppArticleAide>> articlesAideActifsProvider;
extern const ProviderFlux<QList<AppArticleAide>> tousLesArticlesAideProvider;
