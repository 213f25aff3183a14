function InitApp()
	g_nFullScreen = 0;	-- 0 no, 1 yes, 2 ask default no, 3 ask default yes 
	g_nPaddle = 2;	-- 0 no, 1 yes, 2 ask default no, 3 ask default yes 
	g_nInitialScreenWidth = 1024;
	g_nInitialScreenHeight = 768;
	g_vInitialSoundVolume = 1.000000;
	g_nNumBikes = 10;
	g_pszPlayerName = "Rider \"One\"";
	g_nTrackMenuIndex = 1;
	g_nSkinningMethod = 1;
	g_nAIMenuIndex = {"ai/evo.nn","","","","","","","","","","","","","","","","","","",""};
	g_nBikeMenuIndex = {1,2,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1};
	g_nBikerMenuIndex = {1,1,2,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1};
end
