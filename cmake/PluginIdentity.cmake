# What hosts see of TORRIX. Hosts find saved sessions by these values:
# never change them once a version has been released.
set(TORRIX_VERSION             "1.0.0")
set(TORRIX_PRODUCT_NAME        "TORRIX")
set(TORRIX_COMPANY_NAME        "Torrix Audio")
set(TORRIX_MANUFACTURER_CODE   "Trxa")
set(TORRIX_PLUGIN_CODE         "Trx1")
set(TORRIX_BUNDLE_ID           "org.torrix-audio.torrix")
set(TORRIX_LV2_URI             "https://torrix-audio.example/plugins/torrix")
set(TORRIX_VST3_CATEGORIES     "Fx" "Dynamics")
set(TORRIX_AU_EXPORT_PREFIX    "TORRIXAU")
set(TORRIX_AU_MAIN_TYPE        "kAudioUnitType_Effect")
