#pragma once

// Makes the engine classes creatable from QML as the module "Tessmarin" 1.0.
void registerTessmarinTypes();
