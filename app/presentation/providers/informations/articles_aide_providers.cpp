/*
 * Exposes the help articles as two live streams of one repository, one for active articles and one
 * for all of them. Both watch the repository's provider, so a new repository reopens them.
 */
#include "app/presentation/providers/informations/articles_aide_providers.h"

#include "app/core/repositories/informations/article_aide_repository.h"

const ProviderFlux<QList<AppArticleAide>> articlesAideActifsProvider = providerFlux(
    QStringLiteral("articlesAideActifsProvider"),
    [](Ref& ref) { return ref.watch(articleAideRepositoryProvider)->ecouterArticlesActifs(); },
    OptionsProvider{.liberationAuto = true});

const ProviderFlux<QList<AppArticleAide>> tousLesArticlesAideProvider = providerFlux(
    QStringLiteral("tousLesArticlesAideProvider"),
    [](Ref& ref) { return ref.watch(articleAideRepositoryProvider)->ecouterTousLesArticles(); },
    OptionsProvider{.liberationAuto = true});
