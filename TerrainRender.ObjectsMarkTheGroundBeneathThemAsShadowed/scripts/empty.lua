function InitScene() end
