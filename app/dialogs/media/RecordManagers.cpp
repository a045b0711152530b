#include "app/dialogs/media/RecordManagers.h"

RecordManagerFactory& RecordManagers() {
    static RecordManagerFactory factory;
    return factory;
}
