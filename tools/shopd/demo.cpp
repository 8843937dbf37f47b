#include "demo.h"

namespace shopd {

void seedDemo(Store& store, const std::filesystem::path&) {
    store.addRubric(1, 0, 1, "Учебники");
    store.addRubric(2, 1, 1, "Математика");
    store.addPublisher(1, "Издательство");
    store.addSeries(1, "Серия");
    store.addBook(
        {1, "Пример", "2024", "1.jpg", "Автор", "Разработчик", "Описание", "1.htm", 1, 1, {2}});
    store.addVariant({1, 1, "", 100, "archive", 3});
}

} // namespace shopd
